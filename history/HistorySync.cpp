/*
 * Syncs the history repository with one remote, "origin", through libgit2: the remote is set,
 * points are pulled from it and the branch is pushed to it. Every fetch and push gets one Exchange
 * through CallbacksFor, and its credential failure, server lines and refused refs go into the
 * error text. Pull fetches first and takes the write lock only afterwards. Under the lock it
 * either fast-forwards or replays each local point onto the remote's head, then restores any
 * machine file whose remote point is later, and moves the branch once. Points queued during the
 * pull are then committed on top.
 */
#include "history/HistorySync.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "history/Approved.h"
#include "history/GitCredentials.h"
#include "history/HistoryPoint.h"
#include "history/PointQueue.h"

namespace history {
namespace {

// The remote name that Origin, SetRemote and RemoteUrl use; the tracking refs in Pull and the glob
// in RemoteBranches spell the same "origin" out in full.
const char kRemote[] = "origin";

// Always returns false, so a caller can write `return Fail(...)`; `why` may be null.
bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

// What the remote's side said during one network operation.
struct Exchange {
  // When the credential attempts leave a failure text, NetFail reports it in place of libgit2's
  // last error.
  CredentialAttempts attempts;
  QStringList remoteLines;  // "remote: ..." text of the server
  QStringList refused;      // "refs/heads/main: pre-receive hook declined"
  git_oid remoteHead{};     // what the pushed branch was on the remote (zero: new there)
};

// The payload is the Exchange that CallbacksFor sets, so each operation keeps its own record of
// attempts.
int Credential(git_credential** out, const char* url, const char* user, unsigned int allowed, void* payload) {
  return AcquireCredential(out, url, user, allowed, &static_cast<Exchange*>(payload)->attempts);
}

// Sideband text arrives in chunks and may use carriage returns for progress, so it is split on
// either CR or LF. Each trimmed line is kept once: "50%\r50%\n" yields a single "50%". Returning 0
// lets the transfer go on.
int RemoteText(const char* text, int length, void* payload) {
  auto* exchange = static_cast<Exchange*>(payload);
  for (const QString& line : QString::fromUtf8(text, length).split(QRegularExpression(QStringLiteral("[\r\n]")),
                                                                   Qt::SkipEmptyParts))
    if (!exchange->remoteLines.contains(line.trimmed())) exchange->remoteLines << line.trimmed();
  return 0;
}

// A non-null status means the remote declined that ref. Push treats any entry here as a failure
// even when git_remote_push returned 0.
int RefUpdated(const char* ref, const char* status, void* payload) {
  if (status) static_cast<Exchange*>(payload)->refused << QStringLiteral("%1: %2").arg(QString::fromUtf8(ref), QString::fromUtf8(status));
  return 0;
}

// Only the first update is read, since Push sends a single refspec. A count of 0 leaves remoteHead
// zero.
int Negotiated(const git_push_update** updates, size_t count, void* payload) {
  if (count > 0) git_oid_cpy(&static_cast<Exchange*>(payload)->remoteHead, &updates[0]->src);
  return 0;
}

// All four callbacks share one Exchange, which must outlive the fetch or push that uses these
// callbacks.
git_remote_callbacks CallbacksFor(Exchange* exchange) {
  git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
  callbacks.credentials = Credential;
  callbacks.sideband_progress = RemoteText;
  callbacks.push_update_reference = RefUpdated;
  callbacks.push_negotiation = Negotiated;
  callbacks.payload = exchange;
  return callbacks;
}

// For example, lines "a" and "b" give " (remote: a; b)". With no lines it gives an empty string,
// so callers can append it unconditionally.
QString RemoteWords(const Exchange& exchange) {
  return exchange.remoteLines.isEmpty() ? QString()
                                        : QStringLiteral(" (remote: %1)").arg(exchange.remoteLines.join(QStringLiteral("; ")));
}

bool NetFail(QString* why, const QString& what, const Exchange& exchange) {
  const QString reason = exchange.attempts.failure.isEmpty() ? git::LastError() : exchange.attempts.failure;
  return Fail(why, QStringLiteral("%1: %2%3").arg(what, reason, RemoteWords(exchange)));
}

// Returns null with *why set when no origin exists; the message names the command that sets one.
git::Remote Origin(const Repository& repo, QString* why) {
  git_remote* raw = nullptr;
  if (git_remote_lookup(&raw, repo.get(), kRemote) != 0) {
    Fail(why, QStringLiteral("no remote is set (parlix-cli history remote URL)"));
    return nullptr;
  }
  return git::Remote(raw);
}

// Returns null when the commit cannot be read; each caller checks before use.
git::Commit Lookup(const Repository& repo, const git_oid& id) {
  git_commit* c = nullptr;
  return git_commit_lookup(&c, repo.get(), &id) == 0 ? git::Commit(c) : nullptr;
}

// The commits reachable from `from` and not from `hidden` (zero: none hidden), oldest first.
QList<git_oid> OnlyIn(const Repository& repo, const git_oid& from, const git_oid& hidden) {
  QList<git_oid> ids;
  git_revwalk* raw = nullptr;
  // If the walk cannot be made, an empty list is returned, which callers read as no commits.
  if (git_revwalk_new(&raw, repo.get()) != 0) return ids;
  git::Revwalk walk(raw);
  // Reverse topological order puts the oldest first. Following first parents only keeps side
  // branches of merges out of the list.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE);
  git_revwalk_simplify_first_parent(walk.get());
  git_revwalk_push(walk.get(), &from);
  // A zero `hidden` walks everything reachable from `from`, as Push does when the branch is new on
  // the remote.
  if (!git_oid_is_zero(&hidden)) git_revwalk_hide(walk.get(), &hidden);
  git_oid id;
  while (git_revwalk_next(&id, walk.get()) == 0) ids << id;
  return ids;
}

// The top-level entries a commit changed against its first parent.
QList<Repository::FileChange> ChangesOf(const git_commit* commit) {
  QList<Repository::FileChange> changes;
  git_tree *rawAfter = nullptr, *rawBefore = nullptr;
  git_commit* rawParent = nullptr;
  // If the tree cannot be read, no changes are reported, so Replay would copy the parent's tree
  // unchanged.
  if (git_commit_tree(&rawAfter, commit) != 0) return changes;
  const git::Tree after(rawAfter);
  // A root commit, or a parent that cannot be read, leaves `before` null, so every entry counts as
  // added.
  if (git_commit_parentcount(commit) > 0 && git_commit_parent(&rawParent, commit, 0) == 0) {
    const git::Commit parent(rawParent);
    git_commit_tree(&rawBefore, parent.get());
  }
  const git::Tree before(rawBefore);
  QHash<QString, bool> seen;
  for (size_t i = 0; i < git_tree_entrycount(after.get()); ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(after.get(), i);
    const char* name = git_tree_entry_name(e);
    seen.insert(QString::fromUtf8(name), true);
    const git_tree_entry* old = before ? git_tree_entry_byname(before.get(), name) : nullptr;
    // An entry is unchanged only when both its id and its file mode match; a mode change alone
    // counts as a change.
    if (old && git_oid_equal(git_tree_entry_id(old), git_tree_entry_id(e)) &&
        git_tree_entry_filemode(old) == git_tree_entry_filemode(e))
      continue;
    changes.append({QString::fromUtf8(name), *git_tree_entry_id(e), git_tree_entry_filemode(e)});
  }
  // Names found only in the parent's tree are removals and are given a zero blob.
  for (size_t i = 0; before && i < git_tree_entrycount(before.get()); ++i) {
    const QString name = QString::fromUtf8(git_tree_entry_name(git_tree_entry_byindex(before.get(), i)));
    if (!seen.contains(name)) changes.append({name, git_oid{}, GIT_FILEMODE_BLOB});
  }
  return changes;
}

// The branches of the remote as the last fetch found them.
QStringList RemoteBranches(const Repository& repo) {
  QStringList names;
  git_reference_iterator* raw = nullptr;
  if (git_reference_iterator_glob_new(&raw, repo.get(), "refs/remotes/origin/*") != 0) return names;
  git_reference* ref = nullptr;
  while (git_reference_next(&ref, raw) == 0) {
    // mid(20) strips "refs/remotes/origin/", which is 20 characters long. The symbolic HEAD entry
    // is dropped.
    const QString name = QString::fromUtf8(git_reference_name(ref)).mid(20);
    if (name != QLatin1String("HEAD")) names << name;
    git_reference_free(ref);
  }
  git_reference_iterator_free(raw);
  return names;
}

// A remote given as a path names a folder on this machine: one that is not there is said
// as such, before libgit2 takes the path for an unknown protocol.
bool RemoteReachable(const QString& url, QString* why) {
  // Only absolute paths are checked. Because SetRemote turns path forms into absolute paths, local
  // remotes start with '/', while ssh and URL forms pass through.
  if (!url.startsWith(QLatin1Char('/')) || QFileInfo::exists(url)) return true;
  return Fail(why, QStringLiteral("the remote %1 does not exist (no such folder)").arg(url));
}

// Names starting with a dot are not machine files, even when they end in ".par".
bool IsMachineFile(const QString& name) { return name.endsWith(QStringLiteral(".par")) && !name.startsWith(QLatin1Char('.')); }

// The last point in time of each machine among commits: its time and what its file was.
struct Latest {
  // The author time, in seconds, of the commit that last changed the file.
  qint64 time = 0;
  git_oid blob{};
  git_oid commit{};
};

void NoteLatest(QHash<QString, Latest>* latest, const git_commit* commit, const Repository::FileChange& change) {
  if (!IsMachineFile(change.name)) return;
  const qint64 time = git_commit_author(commit)->when.time;
  auto it = latest->find(change.name);
  // An older point never replaces a later one. On equal times the later call wins, and calls
  // arrive oldest first.
  if (it != latest->end() && it->time > time) return;
  (*latest)[change.name] = {time, change.blob, *git_commit_id(commit)};
}

int RowsBetween(const Repository& repo, const git_oid& before, const git_oid& after) {
  ParamFile a, b;
  // A zero id or a blob that cannot be found gives an empty file, so a new file is compared
  // against nothing. A parse failure makes the count 0.
  const auto load = [&repo](const git_oid& id, ParamFile* file) {
    git_blob* raw = nullptr;
    if (git_oid_is_zero(&id) || git_blob_lookup(&raw, repo.get(), &id) != 0) return true;
    const git::Blob blob(raw);
    return ParsePoint(git::BlobBytes(blob.get()), file);
  };
  if (!load(before, &a) || !load(after, &b)) return 0;
  return int(DifferingRows(a, b).size());
}

// This copy's point replayed onto `onto`: the same author, change and message (its count of
// changed rows taken again against its new parent).
bool Replay(Repository& repo, const git_commit* point, const git_commit* onto, const git_signature* committer,
            git_oid* id, QString* why) {
  // The approved folder's entry is rebuilt against `onto` by ReplayApproved; if that fails, the
  // whole replay stops.
  QList<Repository::FileChange> changes = ChangesOf(point);
  for (Repository::FileChange& c : changes)
    if (c.name == QLatin1String(kApprovedFolder) && !ReplayApproved(repo.get(), point, onto, &c.blob, why)) return false;
  QString message = QString::fromUtf8(git_commit_message(point));
  const PointMessage parsed = ParsePointMessage(message);
  // A negative count means the message carries none, and it is then left as it was. Otherwise only
  // the machine's own file is recounted against its new parent.
  if (parsed.rowsChanged >= 0) {
    const QString file = FileNameOf(parsed.machine);
    for (const Repository::FileChange& c : changes)
      if (c.name == file) message = WithRowsChanged(message, RowsBetween(repo, git::EntryId(onto, file), c.blob));
  }
  // The author and author time stay the point's own; the committer is this copy. The branch does
  // not move here.
  return repo.CommitChanges(onto, changes, git_commit_author(point), committer, message, id, why);
}

// A commit that puts the machine's later point back at the head: that point again, by its
// author at its time, so that a later pull elsewhere weighs it as that point.
bool Restore(Repository& repo, const git_commit* onto, const QString& file, const Latest& later,
             const git_signature* committer, git_oid* id, QString* why) {
  const git::Commit source = Lookup(repo, later.commit);
  if (!source) return Fail(why, QStringLiteral("the later point of %1 cannot be read: %2").arg(file, git::LastError()));
  // chopped(4) drops ".par", giving the machine name for the message.
  const QString machine = file.chopped(4);
  const int rows = RowsBetween(repo, git::EntryId(onto, file), later.blob);
  const QString shortId = git::Hex(later.commit).left(7);
  const QString when = git::AuthorTime(source.get()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QString who = QString::fromUtf8(git_commit_author(source.get())->name);
  // The five-argument arg fills %1 to %5, and the last arg fills the remaining %6. With rows = 1
  // the title reads "pull NAME: 1 row changed"; with rows = 3 it reads "3 rows".
  const QString message = QStringLiteral(
                              "pull %1: %2 changed\n\n"
                              "Machine: %1\n"
                              "Command: pull\n"
                              "Values: as the later point %3 of %4 by %5 left them\n"
                              "Rows-Changed: %6\n")
                              .arg(machine, rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows),
                                   shortId, when, who)
                              .arg(rows);
  return repo.CommitChanges(onto, {{file, later.blob, GIT_FILEMODE_BLOB}}, git_commit_author(source.get()), committer,
                            message, id, why);
}

}  // namespace

// Empty when no origin is set.
QString RemoteUrl(const Repository& repo) {
  git_remote* raw = nullptr;
  if (git_remote_lookup(&raw, repo.get(), kRemote) != 0) return {};
  const git::Remote remote(raw);
  return QString::fromUtf8(git_remote_url(remote.get()));
}

bool SetRemote(Repository& repo, const QString& url, QString* why) {
  if (url.trimmed().isEmpty()) return Fail(why, QStringLiteral("the remote needs a URL or a path"));
  QString target = url;
  // "host:path" and "user@host:path" are ssh's short form; anything else without "://" is a path.
  static const QRegularExpression kScpForm(QStringLiteral("^[^/]+:"));
  if (!url.contains(QStringLiteral("://")) && !kScpForm.match(url).hasMatch())
    target = QDir::cleanPath(QFileInfo(url).absoluteFilePath());
  const QByteArray text = target.toUtf8();
  git_remote* raw = nullptr;
  // An existing origin only gets its URL replaced; otherwise a new origin is created.
  if (git_remote_lookup(&raw, repo.get(), kRemote) == 0) {
    git_remote_free(raw);
    if (git_remote_set_url(repo.get(), kRemote, text.constData()) != 0)
      return Fail(why, QStringLiteral("the remote cannot be set: %1").arg(git::LastError()));
    return true;
  }
  if (git_remote_create(&raw, repo.get(), kRemote, text.constData()) != 0)
    return Fail(why, QStringLiteral("the remote cannot be set: %1").arg(git::LastError()));
  git_remote_free(raw);
  return true;
}

namespace {

bool PullLocked(Repository& repo, const git::Commit& head, const git_oid& theirs, const QString& url,
                PullResult* result, QString* why) {
  // Zero when the branch is unborn.
  const git_oid ours = head ? *git_commit_id(head.get()) : git_oid{};
  git_oid base{};
  // False either without a local head or when the two histories share no commit. Unrelated
  // histories then have all their local points replayed.
  const bool related = head && git_merge_base(&base, repo.get(), &ours, &theirs) == 0;
  // The remote's head is already in our history, so nothing moves and all counts stay 0.
  if (related && git_oid_equal(&base, &theirs)) return true;
  const QList<git_oid> received = OnlyIn(repo, theirs, ours);
  result->received = int(received.size());
  // With no local head, or with ours an ancestor of theirs, the branch simply moves and no commit
  // is made.
  if (!head || (related && git_oid_equal(&base, &ours)))
    return repo.MoveBranch(ours, theirs, QStringLiteral("pull: fast-forward"), why);

  // Records, for each machine, the latest point among the commits that only the remote has.
  QHash<QString, Latest> remoteLatest, localLatest;
  for (const git_oid& id : received)
    if (const git::Commit c = Lookup(repo, id))
      for (const Repository::FileChange& change : ChangesOf(c.get())) NoteLatest(&remoteLatest, c.get(), change);

  const git::Signature me = git::Author(repo.get(), QDateTime::currentDateTime());
  git::Commit top = Lookup(repo, theirs);
  // Local points go oldest first, each onto the previous result. `top` starts at the remote's head
  // and ends at the last replayed point.
  for (const git_oid& id : OnlyIn(repo, ours, theirs)) {
    const git::Commit point = Lookup(repo, id);
    git_oid replayed;
    if (!point || !Replay(repo, point.get(), top.get(), me.get(), &replayed, why)) return false;
    for (const Repository::FileChange& change : ChangesOf(point.get())) NoteLatest(&localLatest, point.get(), change);
    top = Lookup(repo, replayed);
    ++result->replayed;
  }
  // Only machines that have a replayed local point older than the remote's latest are restored.
  // For example, the remote wrote A.par at 10:05 and this copy wrote it at 10:00; the replay
  // leaves 10:00 on top, so a commit puts 10:05 back.
  for (auto it = remoteLatest.cbegin(); it != remoteLatest.cend(); ++it) {
    const auto local = localLatest.constFind(it.key());
    if (local == localLatest.cend() || local->time >= it->time) continue;
    const git_oid atHead = git::EntryId(top.get(), it.key());
    // No restore is needed when the head already holds the remote's blob.
    if (git_oid_equal(&atHead, &it->blob)) continue;
    git_oid restored;
    if (!Restore(repo, top.get(), it.key(), *it, me.get(), &restored, why)) return false;
    top = Lookup(repo, restored);
    ++result->restored;
  }
  // The branch moves once, from `ours` to the final commit; the replay and restore commits were
  // not on the branch before this.
  return repo.MoveBranch(ours, *git_commit_id(top.get()),
                         QStringLiteral("pull: %1 point(s) replayed onto %2").arg(result->replayed).arg(url), why);
}

}  // namespace

bool Pull(Repository& repo, PullResult* result, QString* why) {
  *result = PullResult();
  const git::Remote remote = Origin(repo, why);
  if (!remote) return false;
  const QString url = QString::fromUtf8(git_remote_url(remote.get()));
  if (!RemoteReachable(url, why)) return false;
  Exchange exchange;
  git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
  options.callbacks = CallbacksFor(&exchange);
  if (git_remote_fetch(remote.get(), nullptr, &options, "pull") != 0)
    return NetFail(why, QStringLiteral("%1 cannot be fetched").arg(url), exchange);

  const QByteArray tracking = "refs/remotes/origin/" + repo.Branch().toUtf8();
  git_oid theirs;
  // No tracking ref: either the remote is empty, or it keeps its points on other branches, which
  // is an error.
  if (git_reference_name_to_id(&theirs, repo.get(), tracking.constData()) != 0) {
    // A remote with points on other branches is no empty one.
    const QStringList others = RemoteBranches(repo);
    if (!others.isEmpty())
      return Fail(why, QStringLiteral("%1 holds no branch %2, which this history keeps its points on; it has %3")
                           .arg(url, repo.Branch(), others.join(QStringLiteral(", "))));
    result->remoteEmpty = true;
    return true;
  }
  // The lock is taken only after the fetch, so the network exchange does not hold the history.
  git::WriteLock lock(repo.gitDir());
  if (!lock.held()) return Fail(why, QStringLiteral("%1 cannot be locked: %2").arg(repo.gitDir(), lock.error()));
  git::Commit head;
  // The head is read under the lock, because a point may have been committed during the fetch.
  if (!repo.ReadHead(&head, why)) return false;
  const bool moved = PullLocked(repo, head, theirs, url, result, why);
  // Points made while the pull held the history go on top of it now.
  if (moved) result->notes << DrainedTexts(CommitQueueLocked(repo), repo.folder());
  // The work tree's notes come before those of the drained queue.
  result->notes = repo.TakeNotes() + result->notes;
  return moved;
}

bool Push(Repository& repo, PushResult* result, QString* why) {
  *result = PushResult();
  const git::Remote remote = Origin(repo, why);
  if (!remote) return false;
  const QString url = QString::fromUtf8(git_remote_url(remote.get()));
  if (!RemoteReachable(url, why)) return false;
  git::Commit head;
  if (!repo.ReadHead(&head, why)) return false;
  // An unborn branch has nothing to send.
  if (!head) return Fail(why, QStringLiteral("nothing to push: the history holds no point yet"));
  const QByteArray ref = repo.BranchRef();
  // The same ref on both sides, for example "refs/heads/main:refs/heads/main". There is no '+', so
  // the remote rejects a non-fast-forward.
  QByteArray refspec = ref + ":" + ref;
  // The pointer refers into `refspec`'s buffer, which must stay alive and unchanged until the push
  // returns.
  char* refspecNames[] = {refspec.data()};
  const git_strarray refspecs = {refspecNames, 1};
  Exchange exchange;
  git_push_options options = GIT_PUSH_OPTIONS_INIT;
  options.callbacks = CallbacksFor(&exchange);
  const int pushed = git_remote_push(remote.get(), &refspecs, &options);
  if (pushed == GIT_ENONFASTFORWARD)
    return Fail(why, QStringLiteral("%1 holds points that this copy does not have yet: pull first").arg(url));
  if (pushed != 0) return NetFail(why, QStringLiteral("%1 cannot be pushed to").arg(url), exchange);
  // A ref can be declined by the server's hooks even when the push itself returned 0.
  if (!exchange.refused.isEmpty())
    return Fail(why, QStringLiteral("%1 refused the points: %2%3")
                         .arg(url, exchange.refused.join(QStringLiteral("; ")), RemoteWords(exchange)));
  // Counts first-parent commits from the head that were not on the remote's previous head. A zero
  // remoteHead, meaning the branch is new there, counts all of them.
  result->sent = int(OnlyIn(repo, *git_commit_id(head.get()), exchange.remoteHead).size());
  return true;
}

}  // namespace history
