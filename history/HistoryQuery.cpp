/*
 * Answers read-only questions about the history: the machines with their last point, a machine's
 * points newest first, the rows that differ between two points, and one parameter's value at each
 * point. Every listing goes through WalkFromHead, which follows first parents from the branch head
 * and hands each commit to a visitor that may stop the walk. ReadTrees lets the parent tree read
 * at one step become the next step's own tree, so each tree is read once along a line of points.
 * PointOf turns a commit and the machine's blob ids before and after it into a Point. DiffPoints
 * and ParameterOverTime build on ListPoints, and every failure comes back as false with its reason
 * in *why.
 */
#include "history/HistoryQuery.h"

#include <QHash>
#include <QSet>
#include <cstring>

#include "params/ParameterSet.h"
#include "params/ValueCell.h"

namespace history {
namespace {

// Stores the reason only when the caller passed somewhere to put it, and always returns false, so
// that callers can write `return Fail(...)`.
bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

// A root commit and an unreadable parent both give a null Commit; callers take that as "no
// parent", so the machine's file counts as absent before the commit.
git::Commit FirstParent(const git_commit* commit) {
  git_commit* parent = nullptr;
  if (git_commit_parentcount(commit) == 0 || git_commit_parent(&parent, commit, 0) != 0) return nullptr;
  return git::Commit(parent);
}

// Prefers git's own abbreviation, which grows past seven digits when a shorter one would not be
// unique; when that call fails, the first seven hex digits of the full id stand in.
QString ShortId(const git_commit* commit) {
  git_buf buf = GIT_BUF_INIT;
  QString id;
  if (git_object_short_id(&buf, reinterpret_cast<const git_object*>(commit)) == 0)
    id = QString::fromLatin1(buf.ptr, qsizetype(buf.size));
  git_buf_dispose(&buf);
  return id.isEmpty() ? git::Hex(*git_commit_id(commit)).left(7) : id;
}

// The rows that changed between two blobs (zero ids: no file), for a commit of another client.
int CountChangedRows(git_repository* repo, const git_oid& before, const git_oid& after) {
  // A zero id leaves its ParamFile empty, so a file that is new in the commit counts every
  // parameter as changed. A blob that cannot be found or parsed gives -1, which Point reads as
  // "not known".
  ParamFile a, b;
  const auto load = [repo](const git_oid& id, ParamFile* file) {
    if (git_oid_is_zero(&id)) return true;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, repo, &id) != 0) return false;
    const git::Blob blob(raw);
    return ParsePoint(git::BlobBytes(blob.get()), file);
  };
  if (!load(before, &a) || !load(after, &b)) return -1;
  return int(DifferingRows(a, b).size());
}

}  // namespace

// parsed.rowsChanged is 0 or more only for one of the history's own messages, and then command and
// count come from the message. For another client's commit, the subject line stands for the
// command and the rows are counted by comparing the two blobs, except where the file was removed.
Point PointOf(git_repository* repo, const git_commit* commit, const git_oid& before, const git_oid& after) {
  Point p;
  p.id = git::Hex(*git_commit_id(commit));
  p.shortId = ShortId(commit);
  p.when = git::AuthorTime(commit);
  p.who = QString::fromUtf8(git_commit_author(commit)->name);
  const PointMessage parsed = ParsePointMessage(QString::fromUtf8(git_commit_message(commit)));
  // A zero `after` means the commit took the machine's file away; fileId then stays empty.
  p.removed = git_oid_is_zero(&after);
  if (!p.removed) p.fileId = git::Hex(after);
  if (parsed.rowsChanged >= 0) {
    p.command = parsed.command;
    p.rowsChanged = parsed.rowsChanged;
  } else {
    // Another client's subject is cut to 60 characters so that it fits where a command word would
    // go.
    p.command = QString::fromUtf8(git_commit_summary(const_cast<git_commit*>(commit))).left(60);
    p.rowsChanged = p.removed ? -1 : CountChangedRows(repo, before, after);
  }
  return p;
}

namespace {

// Every commit from the head back, newest first (git's topological order); visit returns
// false to stop. A line of points (all the history's own, pulls included, which replay) is
// followed from commit to parent as each is read, so that a walk that stops early reads no
// further; from a merge (another git client's) on, git's walk orders what lies below it.
template <typename Visit>
bool WalkFromHead(const Repository& repo, QString* why, Visit visit) {
  git::Commit commit;
  if (!repo.ReadHead(&commit, why)) return false;
  const auto unreadable = [&](const git_oid& id) {
    return Fail(why, repo.DamageText(QStringLiteral("the commit %1 cannot be read (%2)").arg(git::Hex(id), git::LastError())));
  };
  // The single-parent line is followed by hand: each parent is read only after the visitor has
  // taken its child. The loop ends at a root (no parent) or a merge (two or more), with `commit`
  // still set.
  for (; commit; ) {
    if (!visit(commit.get())) return true;
    if (git_commit_parentcount(commit.get()) != 1) break;
    git_commit* parent = nullptr;
    // A parent that cannot be read is reported by its id as damage to the history, not as the end
    // of it.
    if (git_commit_parent(&parent, commit.get(), 0) != 0) return unreadable(*git_commit_parent_id(commit.get(), 0));
    commit.reset(parent);
  }
  // Only a merge gets past this point: an empty branch leaves `commit` null, and a root ends the
  // line of points.
  if (!commit || git_commit_parentcount(commit.get()) == 0) return true;
  git_revwalk* raw = nullptr;
  if (git_revwalk_new(&raw, repo.get()) != 0) return Fail(why, git::LastError());
  git::Revwalk walk(raw);
  // Topological order puts no commit before any of its children; time order settles what topology
  // leaves open.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  if (git_revwalk_push(walk.get(), git_commit_id(commit.get())) != 0) return Fail(why, git::LastError());
  git_oid id;
  // The merge itself comes first, and has been visited.
  if (git_revwalk_next(&id, walk.get()) != 0) return true;
  // Holds the last result of git_revwalk_next so the end of the loop can tell a finished walk from
  // a broken one.
  int next = 0;
  while ((next = git_revwalk_next(&id, walk.get())) == 0) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo.get(), &id) != 0) return unreadable(id);
    const git::Commit below(c);
    if (!visit(below.get())) return true;
  }
  // GIT_ITEROVER is the walk's normal end; any other code is reported as a history that cannot be
  // walked.
  return next == GIT_ITEROVER || Fail(why, repo.DamageText(QStringLiteral("the history below %1 cannot be walked (%2)")
                                                              .arg(git::Hex(*git_commit_id(commit.get())), git::LastError())));
}

// The trees of a commit and of its first parent (none: `before` stays invalid) as a walk from
// commit to parent meets them: the parent's tree of one commit is the next one's own.
bool ReadTrees(const Repository& repo, const git_commit* commit, const git_commit* parent, git::RawTree* after,
               git::RawTree* before, QString* why) {
  const auto read = [&](const git_commit* c, git::RawTree* tree) {
    if (tree->Read(repo.get(), *git_commit_tree_id(c))) return true;
    return Fail(why, repo.DamageText(QStringLiteral("the tree %1 of commit %2 cannot be read (%3)")
                                         .arg(git::Hex(*git_commit_tree_id(c)), git::Hex(*git_commit_id(c)),
                                              git::LastError())));
  };
  // In a walk C3, C2, C1: at C3, `after` becomes C3's tree and `before` C2's. At C2, `before`
  // already holds C2's tree, so it is moved into `after` and only C1's tree is read.
  if (before->valid() && git_oid_equal(&before->id(), git_commit_tree_id(commit))) {
    *after = std::move(*before);
  } else if (!read(commit, after)) {
    return false;
  }
  *before = git::RawTree();
  return !parent || read(parent, before);
}

// Takes whatever git_revparse_single accepts: a full or abbreviated id among others. An empty rev
// is refused before git sees it.
git::Commit CommitOf(const Repository& repo, const QString& rev, QString* why) {
  git_object* raw = nullptr;
  const QByteArray revision = rev.toUtf8();
  if (rev.isEmpty() || git_revparse_single(&raw, repo.get(), revision.constData()) != 0) {
    Fail(why, QStringLiteral("no point %1 in the history: %2").arg(rev, git::LastError()));
    return nullptr;
  }
  const git::Object object(raw);
  git_object* peeled = nullptr;
  // Peeling turns a tag or another object that leads to a commit into that commit; anything else
  // is refused.
  if (git_object_peel(&peeled, object.get(), GIT_OBJECT_COMMIT) != 0) {
    Fail(why, QStringLiteral("%1 is no commit").arg(rev));
    return nullptr;
  }
  return git::Commit(reinterpret_cast<git_commit*>(peeled));
}

// Turns "the commit has no such file" into an error that names the machine and the rev, so callers
// need not check `present`.
bool MachineFileAt(const Repository& repo, const git_commit* commit, const QString& machine, const QString& rev,
                   QByteArray* bytes, QString* why) {
  bool present = false;
  if (!repo.MachineFile(commit, machine, bytes, &present, why)) return false;
  if (!present) return Fail(why, QStringLiteral("the history holds no %1 at %2").arg(machine, rev));
  return true;
}

}  // namespace

// The machines are the regular .par files at the head's top level, in tree order, hidden names
// aside. Each stays in `open` until the walk meets the newest commit that changed its file or
// whose message names it. The walk ends as soon as none is left open.
bool ListMachines(const Repository& repo, QList<MachineSummary>* machines, QString* why) {
  machines->clear();
  git::Commit head;
  if (!repo.ReadHead(&head, why)) return false;
  if (!head) return true;
  git_tree* raw = nullptr;
  if (git_commit_tree(&raw, head.get()) != 0) return Fail(why, git::LastError());
  const git::Tree tree(raw);
  QHash<QString, int> open;  // machine -> index into *machines, until its last point is found
  for (size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
    const QString name = QString::fromUtf8(git_tree_entry_name(e));
    // Hidden names and non-.par files are left out; a machine named "M1" comes from "M1.par".
    if (!git::IsRegularFile(e) || !name.endsWith(QStringLiteral(".par")) ||
        name.startsWith(QLatin1Char('.')))
      continue;
    open.insert(name.chopped(4), int(machines->size()));
    machines->append({name.chopped(4), {}});
  }
  git::RawTree after, before;
  QString failed;
  // A failure inside the visitor goes to `failed`, because WalkFromHead fills *why only for its
  // own failures and counts a visitor's false as a finished walk.
  const bool walked = WalkFromHead(repo, why, [&](const git_commit* commit) {
    const git::Commit parent = FirstParent(commit);
    if (!ReadTrees(repo, commit, parent.get(), &after, &before, &failed)) return false;
    const QString named = ParsePointMessage(QString::fromUtf8(git_commit_message(commit))).machine;
    const auto close = [&](const QString& machine) {
      const auto it = open.find(machine);
      if (it == open.end()) return;
      const QByteArray file = FileNameOf(machine).toUtf8();
      (*machines)[it.value()].last = PointOf(repo.get(), commit, before.FileId(file), after.FileId(file));
      open.erase(it);
    };
    // Without a parent, no tree is given as the before side of the change list.
    for (const QString& file : git::ChangedNames(&after, parent ? &before : nullptr))
      if (file.endsWith(QStringLiteral(".par"))) close(file.chopped(4));
    if (!named.isEmpty()) close(named);
    // Returning false stops the walk once every machine has its last point, so a history with many
    // points is not read to its root.
    return !open.isEmpty();
  });
  // A visitor failure wins over the walk's result, which is true after such a stop.
  return failed.isEmpty() ? walked : Fail(why, failed);
}

// Lists the machine's points by walking from the head. A commit counts when its file's blob
// differs from the parent's, or when one of the history's own messages names the machine, so a
// point replayed without a change is still listed.
bool ListPoints(const Repository& repo, const QString& machine, QList<Point>* points, QString* why, int limit) {
  points->clear();
  const QString file = FileNameOf(machine);
  const QByteArray name = file.toUtf8();
  git::RawTree afterTree, beforeTree;
  QString failed;
  const bool walked = WalkFromHead(repo, why, [&](const git_commit* commit) {
    const git::Commit parent = FirstParent(commit);
    if (!ReadTrees(repo, commit, parent.get(), &afterTree, &beforeTree, &failed)) return false;
    const git_oid after = afterTree.FileId(name);
    const git_oid before = beforeTree.FileId(name);
    // A zero id (no file) differs from any real blob id, so the commits that add and remove the
    // file both count.
    const bool changed = !git_oid_equal(&after, &before);
    if (changed || ParsePointMessage(QString::fromUtf8(git_commit_message(commit))).machine == machine)
      points->append(PointOf(repo.get(), commit, before, after));
    // A limit of 0 or less keeps going; with limit 2, the walk stops right after the second point
    // found.
    return limit <= 0 || points->size() < limit;
  });
  // Checked before `walked`, since a visitor failure stops the walk and the walk still returns
  // true.
  if (!failed.isEmpty()) return Fail(why, failed);
  if (!walked) return false;
  // Not a single commit touched or named the machine: the history does not know it.
  if (points->isEmpty()) return Fail(why, QStringLiteral("the history knows no machine %1").arg(machine));
  return true;
}

bool PointFile(const Repository& repo, const QString& machine, const QString& rev, QByteArray* bytes,
               QString* why) {
  const git::Commit commit = CommitOf(repo, rev, why);
  return commit && MachineFileAt(repo, commit.get(), machine, rev, bytes, why);
}

bool DiffPoints(const Repository& repo, const QString& machine, const QString& from, const QString& to,
                PointDiff* diff, QString* why) {
  QList<Point> points;
  // The points are listed only when a side is left out, and two of them are enough: the newest and
  // the one before.
  if ((from.isEmpty() || to.isEmpty()) && !ListPoints(repo, machine, &points, why, 2)) return false;
  QString a = from, b = to;
  if (a.isEmpty()) {
    // With points [P5, P4] (newest first), an empty `from` becomes P4 and an empty `to` becomes
    // P5. A machine with a single point has nothing to compare.
    if (points.size() < 2) return Fail(why, QStringLiteral("%1 has one point only; nothing to compare").arg(machine));
    a = points[1].id;
  }
  if (b.isEmpty()) b = points[0].id;
  const git::Commit ca = CommitOf(repo, a, why);
  if (!ca) return false;
  const git::Commit cb = CommitOf(repo, b, why);
  if (!cb) return false;
  QByteArray bytesA, bytesB;
  if (!MachineFileAt(repo, ca.get(), machine, a, &bytesA, why) || !MachineFileAt(repo, cb.get(), machine, b, &bytesB, why))
    return false;
  ParamFile fileA, fileB;
  if (!ParsePoint(bytesA, &fileA) || !ParsePoint(bytesB, &fileB))
    return Fail(why, QStringLiteral("a point of %1 is no parameter file").arg(machine));
  // Each side is described against its own first parent, not against the other side, so a foreign
  // commit's row count is the one it made itself.
  const auto describe = [&](const git_commit* c) {
    const git::Commit parent = FirstParent(c);
    return PointOf(repo.get(), c, git::EntryId(parent.get(), FileNameOf(machine)), git::EntryId(c, FileNameOf(machine)));
  };
  diff->from = describe(ca.get());
  diff->to = describe(cb.get());
  diff->rows = DifferingRows(fileA, fileB);
  return true;
}

namespace {

// Parameter `num` among a file's parameter lines, without reading the rest of the file: the
// lines before the marker line, the control line (the last of them) aside.
bool FindParameter(QByteArrayView bytes, const QByteArray& num, ParamEntry* entry) {
  // Scans the parameter lines in place, up to the first line that starts with '#' or '*'. A match
  // is only held as pending, because the last line before that marker is the control line: a match
  // counts once another line follows it. Lines R1, R2, CTRL, '#': matching R2 is confirmed by
  // CTRL, while matching CTRL meets the '#' first and gives false.
  bool pending = false;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  // Line by line in place: a hall's points are read by the thousand.
  while (at < end) {
    const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    qsizetype length = (newline ? newline : end) - at;
    if (length > 0 && at[length - 1] == '\r') --length;
    // The marker test comes before the pending test, so that a match on the control line is
    // dropped.
    if (length > 0 && (at[0] == '#' || at[0] == '*')) return false;
    if (pending) return true;
    ParamEntry e;
    // The number sits in columns 3 to 5. It is compared, trimmed, before the line is split, so
    // only a likely match pays for SplitParamLine, and heading lines never count. The first match
    // wins.
    if (length >= 6 && QByteArrayView(at + 3, 3).trimmed() == num && SplitParamLine(QByteArray(at, length), &e) &&
        e.num != kHeadingNum) {
      *entry = e;
      pending = true;
    }
    // A last line without a newline runs to the end of the bytes.
    at = newline ? newline + 1 : end;
  }
  return false;
}

}  // namespace

// Goes through the points oldest first and reads each distinct file blob once. Points that share a
// blob, such as replays, reuse what the first of them found.
bool ParameterOverTime(const Repository& repo, const QString& machine, const QByteArray& num,
                       ParameterHistory* history, QString* why) {
  QList<Point> points;
  if (!ListPoints(repo, machine, &points, why)) return false;
  *history = ParameterHistory();
  history->num = num.trimmed();
  bool known = false;
  QHash<QString, ParameterValue> seen;  // file id -> what it holds
  // ListPoints gives newest first; the reverse walk makes history->values oldest first.
  for (auto it = points.crbegin(); it != points.crend(); ++it) {
    ParameterValue v;
    // A removed point has an empty fileId and is never cached, so it keeps an absent value.
    if (const auto found = seen.constFind(it->fileId); found != seen.constEnd()) {
      v = *found;
    } else if (!it->removed) {
      git_oid id;
      git_blob* raw = nullptr;
      ParamEntry e;
      if (git_oid_fromstr(&id, it->fileId.toLatin1().constData()) != 0 || git_blob_lookup(&raw, repo.get(), &id) != 0)
        return Fail(why, repo.DamageText(QStringLiteral("%1 of commit %2 (blob %3) cannot be read (%4)")
                                             .arg(FileNameOf(machine), it->id, it->fileId, git::LastError())));
      {
        const git::Blob blob(raw);
        if (FindParameter(QByteArrayView(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                         qsizetype(git_blob_rawsize(blob.get()))),
                          history->num, &e)) {
          v.value = e.wert;
          v.present = true;
          // Overwritten by each point that holds the parameter. Going oldest first, the newest
          // point's limits remain.
          history->min = e.min;
          history->max = e.max;
          known = true;
        }
      }
      seen.insert(it->fileId, v);
    }
    // The point is set after the cached copy, so a shared value still carries its own point.
    v.point = *it;
    history->values.append(v);
  }
  // The parameter has to appear in at least one point; otherwise the number is taken as unknown
  // for the machine.
  if (!known)
    return Fail(why, QStringLiteral("no point of %1 holds a parameter %2").arg(machine, QString::fromLatin1(num)));
  return true;
}

// Each value is compared with the last one kept, not with its direct neighbour. Two absent values
// count as the same, and present values count as the same when SameValueText says so. Present 5,
// present 5, absent, absent, present 5 keeps the first, the third and the fifth.
QList<ParameterValue> ValueChanges(const QList<ParameterValue>& values) {
  QList<ParameterValue> changes;
  for (const ParameterValue& v : values) {
    if (!changes.isEmpty()) {
      const ParameterValue& last = changes.last();
      if (last.present == v.present && (!v.present || SameValueText(last.value, v.value))) continue;
    }
    changes.append(v);
  }
  return changes;
}

}  // namespace history
