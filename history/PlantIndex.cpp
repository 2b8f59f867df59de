/*
 * Keeps an in-memory index of every machine in the history, tied to the head commit it was built
 * from. Refresh opens the repository on first use and compares the head's id with head_; when the
 * new head descends from the indexed one, TouchedSince collects the machines named by changed
 * files, changed approved files or point messages, and only those are reread. Any other move,
 * including the first run, goes through Rebuild, which walks the whole history once and hands each
 * machine its points. Every failure goes through Forget, which empties the index and closes it so
 * the next Refresh starts from nothing.
 */
#include "history/PlantIndex.h"

#include <QSet>

#include "params/ParameterSet.h"
#include "params/ValueCell.h"

namespace history {
namespace {

bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

// The file of blob `id` (hex), parsed; false when it cannot be read or is no parameter file.
bool FileOf(git_repository* repo, const QString& id, ParamFile* file) {
  git_oid oid;
  git_blob* raw = nullptr;
  if (git_oid_fromstr(&oid, id.toLatin1().constData()) != 0 || git_blob_lookup(&raw, repo, &oid) != 0) return false;
  const git::Blob blob(raw);
  return ParsePoint(git::BlobBytes(blob.get()), file);
}

// Only the parameter lines are kept in the index: the raw lines, comments and memo are not
// shown and would take most of its memory.
void KeepEntriesOnly(ParamFile* file) {
  // Called after DriftOf and the approved parse have used the file, so only the display copy is
  // thinned.
  file->fileLines = {};
  file->comments = {};
  file->memo = {};
}

// Null on any lookup failure, which TouchedSince turns into an incomplete result and so a full
// rebuild.
git::Tree TreeOf(git_repository* repo, const git_oid& commitId) {
  git_commit* c = nullptr;
  if (git_commit_lookup(&c, repo, &commitId) != 0) return nullptr;
  const git::Commit commit(c);
  git_tree* t = nullptr;
  if (git_commit_tree(&t, commit.get()) != 0) return nullptr;
  return git::Tree(t);
}

// Null when the tree is null, lacks the entry, or holds a file under that name instead of a
// folder; ChangedFiles treats null as an empty tree.
git::Tree SubTree(git_repository* repo, const git_tree* tree, const char* name) {
  const git_tree_entry* e = tree ? git_tree_entry_byname(tree, name) : nullptr;
  if (!e || git_tree_entry_type(e) != GIT_OBJECT_TREE) return nullptr;
  git_tree* t = nullptr;
  if (git_tree_lookup(&t, repo, git_tree_entry_id(e)) != 0) return nullptr;
  return git::Tree(t);
}

// The names of the NAME.par entries that differ between two trees (either may be null).
void ChangedFiles(const git_tree* a, const git_tree* b, QSet<QString>* names) {
  // Each direction finds what the other misses: the first scan catches files removed or changed,
  // the second files added, e.g. "m1.par" only in b is found by scan(b, a) and inserted as "m1";
  // the set drops duplicates.
  const auto scan = [names](const git_tree* from, const git_tree* other) {
    for (size_t i = 0; from && i < git_tree_entrycount(from); ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(from, i);
      const QString name = QString::fromUtf8(git_tree_entry_name(e));
      if (!name.endsWith(QLatin1String(".par")) || git_tree_entry_type(e) != GIT_OBJECT_BLOB) continue;
      const git_tree_entry* o = other ? git_tree_entry_byname(other, git_tree_entry_name(e)) : nullptr;
      if (!o || !git_oid_equal(git_tree_entry_id(o), git_tree_entry_id(e))) names->insert(name.chopped(4));
    }
  };
  scan(a, b);
  scan(b, a);
}

}  // namespace

PlantIndex::PlantIndex(const QString& folder) : folder_(folder) {}

const IndexedMachine* PlantIndex::machine(const QString& name) const {
  const auto it = machines_.constFind(name);
  return it == machines_.constEnd() ? nullptr : &*it;
}

bool PlantIndex::Refresh(QString* why) {
  // Reset first so lastReread counts only this call: 0 when the head has not moved.
  reread_ = 0;
  // After Forget the repository is opened again and the index starts empty.
  if (!open_) {
    machines_.clear();
    head_.clear();
    if (!repo_.Open(folder_, false, why)) return false;
    open_ = true;
  }
  // A branch not born yet is an empty plant; a head that cannot be read is no plant at all.
  git::Commit head;
  QString damage;
  // A null head with success is an unborn branch; its id is empty, so a first Refresh of an empty
  // history matches the empty head_ and returns with no machines.
  if (!repo_.ReadHead(&head, &damage)) return Forget(damage, why);
  const git_oid to = head ? *git_commit_id(head.get()) : git_oid{};
  const QString id = head ? git::Hex(to) : QString();
  if (id == head_) return true;
  git_oid from{};
  bool complete = false;
  QStringList touched;
  // Incremental only when something was indexed, a head exists now and the stored id parses;
  // otherwise complete stays false and the index is rebuilt.
  if (!head_.isEmpty() && head && git_oid_fromstr(&from, head_.toLatin1().constData()) == 0)
    touched = TouchedSince(from, to, &complete);
  QString failed;
  // A head that became unborn reaches Rebuild with null, which clears the machines and succeeds.
  if (!(complete ? Reread(touched, head.get(), &failed) : Rebuild(head.get(), &failed))) return Forget(failed, why);
  // Stored only after success, so a failed update never claims the new head.
  head_ = id;
  return true;
}

bool PlantIndex::Forget(const QString& failed, QString* why) {
  // Read from the start at the next call: a half-updated index would show a wrong plant.
  machines_.clear();
  head_.clear();
  open_ = false;
  if (why) *why = failed;
  return false;
}

bool PlantIndex::Rebuild(const git_commit* head, QString* why) {
  machines_.clear();
  if (!head) return true;
  // Every machine's points in one walk from the head (the lists of ListPoints, all at once).
  QHash<QString, QList<Point>> points;
  {
    git_tree* raw = nullptr;
    if (git_commit_tree(&raw, head) != 0) return Fail(why, git::LastError());
    const git::Tree top(raw);
    for (size_t i = 0; i < git_tree_entrycount(top.get()); ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(top.get(), i);
      const QString name = QString::fromUtf8(git_tree_entry_name(e));
      // Only top-level regular files ending in ".par" and not hidden are machines; files under
      // approved/ are not listed.
      if (git_tree_entry_type(e) == GIT_OBJECT_BLOB && name.endsWith(QLatin1String(".par")) &&
          !name.startsWith(QLatin1Char('.')))
        points.insert(name.chopped(4), {});
    }
  }
  QHash<QString, QByteArray> files;  // machine -> its file's name, UTF-8
  // Computed once per machine because the walk below looks up every machine's file in every
  // commit.
  for (auto it = points.cbegin(); it != points.cend(); ++it) files.insert(it.key(), FileNameOf(it.key()).toUtf8());
  git_revwalk* rawWalk = nullptr;
  if (git_revwalk_new(&rawWalk, repo_.get()) != 0) return Fail(why, git::LastError());
  const git::Revwalk walk(rawWalk);
  // Topological and time order gives newest first, the order IndexedMachine::points keeps.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  if (git_revwalk_push(walk.get(), git_commit_id(head)) != 0) return Fail(why, git::LastError());
  git_oid id;
  while (git_revwalk_next(&id, walk.get()) == 0) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo_.get(), &id) != 0) return Fail(why, git::LastError());
    const git::Commit commit(c);
    git_tree *rawAfter = nullptr, *rawBefore = nullptr;
    if (git_commit_tree(&rawAfter, commit.get()) != 0) return Fail(why, git::LastError());
    const git::Tree after(rawAfter);
    git_commit* rawParent = nullptr;
    // Only the first parent is compared; a root commit has no before tree, so each file in it
    // counts as added.
    if (git_commit_parentcount(commit.get()) > 0) {
      if (git_commit_parent(&rawParent, commit.get(), 0) != 0) return Fail(why, git::LastError());
      const git::Commit parent(rawParent);
      if (git_commit_tree(&rawBefore, parent.get()) != 0) return Fail(why, git::LastError());
    }
    const git::Tree before(rawBefore);
    const QString named = ParsePointMessage(QString::fromUtf8(git_commit_message(commit.get()))).machine;
    for (auto it = points.begin(); it != points.end(); ++it) {
      const QByteArray& file = files[it.key()];
      const git_tree_entry* a = git_tree_entry_byname(after.get(), file.constData());
      const git_tree_entry* b = before ? git_tree_entry_byname(before.get(), file.constData()) : nullptr;
      // A missing entry reads as the zero id, so absent on both sides compares equal and absent on
      // one side differs.
      const git_oid idAfter = a ? *git_tree_entry_id(a) : git_oid{};
      const git_oid idBefore = b ? *git_tree_entry_id(b) : git_oid{};
      // A commit whose message names the machine counts even when its file is unchanged, the same
      // rule TouchedSince applies.
      if (!git_oid_equal(&idAfter, &idBefore) || named == it.key())
        it->append(PointOf(repo_.get(), commit.get(), idBefore, idAfter));
    }
  }
  for (auto it = points.cbegin(); it != points.cend(); ++it)
    if (!Reread(it.key(), head, &*it, why)) return false;
  return true;
}

QStringList PlantIndex::TouchedSince(const git_oid& from, const git_oid& to, bool* complete) {
  *complete = false;
  // Only a head that grew from the one indexed is followed; any other move is read anew.
  if (git_graph_descendant_of(repo_.get(), &to, &from) != 1) return {};
  QSet<QString> names;
  const git::Tree before = TreeOf(repo_.get(), from);
  const git::Tree after = TreeOf(repo_.get(), to);
  if (!before || !after) return {};
  ChangedFiles(before.get(), after.get(), &names);
  // Drift depends on the approved set, so a change under approved/ marks its machine too.
  const git::Tree approvedBefore = SubTree(repo_.get(), before.get(), kApprovedFolder);
  const git::Tree approvedAfter = SubTree(repo_.get(), after.get(), kApprovedFolder);
  ChangedFiles(approvedBefore.get(), approvedAfter.get(), &names);
  // A point that changed nothing still names its machine.
  git_revwalk* raw = nullptr;
  if (git_revwalk_new(&raw, repo_.get()) != 0) return {};
  const git::Revwalk walk(raw);
  // Hiding the indexed head leaves only the commits added since it.
  if (git_revwalk_push(walk.get(), &to) != 0 || git_revwalk_hide(walk.get(), &from) != 0) return {};
  git_oid id;
  while (git_revwalk_next(&id, walk.get()) == 0) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo_.get(), &id) != 0) return {};
    const git::Commit commit(c);
    const QString named = ParsePointMessage(QString::fromUtf8(git_commit_message(commit.get()))).machine;
    // A name may come from a message whose machine has no file at the head; Reread then removes it
    // from the index.
    if (!named.isEmpty()) names.insert(named);
  }
  *complete = true;
  return QStringList(names.begin(), names.end());
}

bool PlantIndex::Reread(const QStringList& names, const git_commit* head, QString* why) {
  for (const QString& name : names)
    if (!Reread(name, head, nullptr, why)) return false;
  return true;
}

// A machine whose file is gone at the head is dropped, which is how deleted machines leave the
// index.
bool PlantIndex::Reread(const QString& name, const git_commit* head, const QList<Point>* known, QString* why) {
  QByteArray last;
  bool present = false;
  if (!repo_.MachineFile(head, name, &last, &present, why)) return false;
  if (!present) {
    machines_.remove(name);
    return true;
  }
  IndexedMachine m;
  m.name = name;
  if (known) m.points = *known;
  else if (!ListPoints(repo_, name, &m.points, why)) return false;
  if (m.points.isEmpty()) return Fail(why, QStringLiteral("the history knows no machine %1").arg(name));
  // An unreadable last file still keeps the machine listed, with lastReadable false.
  m.lastReadable = ParsePoint(last, &m.last);
  QByteArray approved;
  QString damage;
  // The damage text is passed to DriftOf even when no approved set was read.
  m.hasApproved = ApprovedSet(repo_, name, &approved, &damage);
  if (m.hasApproved) ParsePoint(approved, &m.approved);
  m.drift = DriftOf(name, last, m.hasApproved ? &approved : nullptr, damage);
  KeepEntriesOnly(&m.last);
  KeepEntriesOnly(&m.approved);
  NoteChanges(&m);
  machines_.insert(name, m);
  // Removed machines are not counted.
  ++reread_;
  return true;
}

// Example: parameter 12 is "5" at the head and in points 0 and 1 and "4" in point 2; changedAt[12]
// is set to 0, then to 1, and at point 2 the run ends, leaving 1, the oldest point of the current
// run.
void PlantIndex::NoteChanges(IndexedMachine* m) const {
  // From the newest point back, each parameter's value is followed until it differs from the
  // last point's: the point before that is where the value last changed.
  QHash<QByteArray, QByteArray> open;  // num -> the last point's value, while its run goes on
  for (const ParamEntry& e : m->last.entries)
    if (e.num != kHeadingNum) open.insert(e.num.trimmed(), e.wert);
  for (int i = 0; i < m->points.size() && !open.isEmpty(); ++i) {
    ParamFile file;
    // A removed point or an unreadable file ends every open run; each keeps the index set so far,
    // so a run reaching the oldest point leaves that point's index.
    if (m->points[i].removed || !FileOf(repo_.get(), m->points[i].fileId, &file)) break;
    QHash<QByteArray, QByteArray> values;
    for (const ParamEntry& e : file.entries) values.insert(e.num.trimmed(), e.wert);
    for (auto it = open.begin(); it != open.end();) {
      const auto v = values.constFind(it.key());
      // A parameter missing from an older point ends its run just like a different value.
      if (v == values.constEnd() || !SameValueText(*v, *it)) {
        it = open.erase(it);
        continue;
      }
      m->changedAt.insert(it.key(), i);
      ++it;
    }
  }
}

}  // namespace history
