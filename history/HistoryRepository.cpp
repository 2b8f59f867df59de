/*
 * Keeps the history in a git repository: opening or creating it, holding the branch that points go
 * to, reading a machine's file at a commit, and committing points. CommitPoints drafts each
 * machine's file against the branch tip and commits one point on top of the last. It then moves
 * the branch once through MoveBranch, which also brings the files in the folder up to the new tip
 * and records what befell them for TakeNotes to hand out and clear. PackWhenDue then gathers loose
 * objects and packs. Open has to succeed first, because the other members use repo_, folder_ and
 * branchRef_, which it sets.
 */
#include "history/HistoryRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace history {
namespace {

const char kAttributesName[] = ".gitattributes";
// Parameter files keep their CR LF line ends in every clone (no line-end conversion on a
// client that would do it) and still show as text in a diff.
const char kAttributes[] = "*.par -text diff\n";

// Loose objects beyond this many go into a pack (about 10 points of one command each) ...
constexpr int kLooseObjectsPacked = 30;
// ... and when there are this many packs, all of them into one.
constexpr int kPacksGathered = 8;

// Stores the reason only when a place is given, and always returns false.
bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

// Reads git::LastError at the moment of the call, so it belongs right after the git call that
// failed.
QString WithGitError(const QString& what) { return what + QStringLiteral(": ") + git::LastError(); }

bool GitFail(QString* why, const QString& what) { return Fail(why, WithGitError(what)); }

// The ids of the loose objects under objects/.
std::vector<git_oid> LooseObjects(const QString& gitDir) {
  // Walks the 256 fan-out folders objects/00 to objects/ff; a folder that is not there is skipped.
  std::vector<git_oid> ids;
  for (int i = 0; i < 256; ++i) {
    // For example, i = 10 gives the prefix "0a".
    const QByteArray prefix = QByteArray::number(i, 16).rightJustified(2, '0');
    const QByteArray dir = QFile::encodeName(gitDir) + "/objects/" + prefix;
    DIR* d = ::opendir(dir.constData());
    if (!d) continue;
    while (const dirent* e = ::readdir(d)) {
      const QByteArray rest(e->d_name);
      // Object files have 38 hex digits, the rest of the 40-digit id after the folder's two. Other
      // names, and names that do not parse as an id, are left out.
      if (rest.size() != GIT_OID_HEXSZ - 2) continue;
      git_oid id;
      if (git_oid_fromstr(&id, (prefix + rest).constData()) == 0) ids.push_back(id);
    }
    ::closedir(d);
  }
  return ids;
}

}  // namespace

// The history lives in "history" under the platform's data root.
QString HistoryFolder() { return platform::DataRoot() + QStringLiteral("/history"); }

// "M1" gives "M1.par"; the history code chops the four characters off again to get the machine
// back.
QString FileNameOf(const QString& machine) { return machine + QStringLiteral(".par"); }

// Tries the repository that is already there, then refuses one owned by another user, then creates
// the repository only when `create` allows it and the folder is missing or empty. Creation happens
// in a hidden folder beside the target, which is then renamed into place.
bool Repository::Open(const QString& folder, bool create, QString* why) {
  git::EnsureLibrary();
  folder_ = folder;
  // This also sets ownedByAnother_, which the next step reads.
  if (OpenExisting()) return true;
  // As git itself refuses it (safe.directory): another user's repository is neither read nor written.
  if (ownedByAnother_)
    return Fail(why, QStringLiteral("%1 is a git repository owned by another user; nothing is read or written there "
                                    "(git's safe.directory rule)")
                         .arg(folder));
  // Without `create`, a missing folder and a folder that is no repository get separate reasons.
  if (!create) {
    if (!QDir(folder).exists()) return Fail(why, QStringLiteral("no history yet (%1 does not exist)").arg(folder));
    return GitFail(why, QStringLiteral("%1 is no history repository").arg(folder));
  }
  // A folder that is there but holds no repository (made by hand, left over) is taken as long
  // as it is empty; anything in it stays untouched.
  if (QDir(folder).exists() && !QDir(folder).isEmpty()) {
    if (OpenExisting()) return true;  // another program has just made it
    return Fail(why, QStringLiteral("%1 exists and is no git repository; nothing was written there").arg(folder));
  }
  // Made in a folder beside it and moved into place in one step: two programs making the
  // history at once both open the one whole repository, neither finds half of one.
  const QFileInfo place(folder);
  // The parent folder has to exist, both for the temporary folder and for the rename.
  if (!QDir().mkpath(place.absolutePath()))
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: the folder %2 cannot be made")
                         .arg(folder, place.absolutePath()));
  // Named ".<name>.new-<16 hex digits>" beside the target, so it is hidden, and two programs
  // making the history at once do not share a folder.
  const QString made = QStringLiteral("%1/.%2.new-%3")
                           .arg(place.absolutePath(), place.fileName())
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  if (!QDir().mkdir(made))
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: the folder %2 cannot be made")
                         .arg(folder, made));
  git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  // A new history starts on the branch main, which FindBranch then takes as its own.
  options.initial_head = "main";
  git_repository* repo = nullptr;
  const QByteArray path = QFile::encodeName(made);
  const bool initialised = git_repository_init_ext(&repo, path.constData(), &options) == 0;
  const QString initError = initialised ? QString() : git::LastError();
  // The handle is dropped right away; the repository is opened again from its final place.
  git_repository_free(repo);
  int moveError = 0;
  // The rename moves the whole repository in one step. Onto a missing or empty folder it succeeds;
  // onto a folder another program has already filled it fails with ENOTEMPTY or EEXIST.
  if (initialised && ::rename(path.constData(), QFile::encodeName(folder).constData()) != 0) moveError = errno;
  // The temporary folder is removed on any failure, so nothing half made stays beside the history.
  if (!initialised || moveError != 0) QDir(made).removeRecursively();
  if (!initialised)
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: %2").arg(folder, initError));
  // ENOTEMPTY, EEXIST: another program's repository came first, and is the one.
  if (moveError != 0 && moveError != ENOTEMPTY && moveError != EEXIST)
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: %2")
                         .arg(folder, SystemReason(moveError)));
  // Opens whichever repository won, this one or the other program's.
  if (OpenExisting()) return true;
  return GitFail(why, QStringLiteral("%1 is no history repository").arg(folder));
}

// GIT_REPOSITORY_OPEN_NO_SEARCH keeps git from taking a repository in a parent folder.
bool Repository::OpenExisting() {
  git_repository* repo = nullptr;
  const QByteArray path = QFile::encodeName(folder_);
  const int opened = git_repository_open_ext(&repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
  // libgit2 1.5 reports the ownership check as a missing "safe.directory" value.
  struct stat st {};
  // Set only when opening failed: either git reports an ownership error, or the folder's .git
  // belongs to a user other than the effective one.
  ownedByAnother_ = opened != 0 && (opened == GIT_EOWNER || (::stat((path + "/.git").constData(), &st) == 0 &&
                                                              st.st_uid != ::geteuid()));
  if (opened != 0) return false;
  repo_.reset(repo);
  // Each successful open settles the branch again, before anything reads or commits.
  FindBranch();
  return true;
}

// Trailing slashes are cut so that callers can append "/objects" and the like.
QString Repository::gitDir() const {
  QString dir = QString::fromUtf8(git_repository_path(repo_.get()));
  while (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir;
}

namespace {

const char kBranchKey[] = "parlix.branch";

// The branch HEAD names; empty when it is detached.
QByteArray HeadBranch(git_repository* repo) {
  // The Reference owner frees the lookup on every return; the target is copied into the QByteArray
  // before that happens.
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, repo, "HEAD") != 0) return {};
  git::Reference owner(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) return {};
  // A branch name such as "refs/heads/main".
  return git_reference_symbolic_target(head);
}

}  // namespace

QByteArray Repository::BranchRef() const { return branchRef_; }

// The branch the points go to stays the one the history began on (main, or the branch of a
// clone made by another client), wherever someone turns HEAD by hand.
void Repository::FindBranch() {
  // Starts from main. A parlix.branch value under refs/heads/ wins; otherwise HEAD's branch, when
  // HEAD names one, is taken and stored, so that later opens keep it even after HEAD is turned.
  // When HEAD is detached, main is stored.
  branchRef_ = "refs/heads/main";
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo_.get()) != 0) return;
  const git::Config config(raw);
  git_buf value = GIT_BUF_INIT;
  if (git_config_get_string_buf(&value, config.get(), kBranchKey) == 0 &&
      QByteArray(value.ptr).startsWith("refs/heads/")) {
    branchRef_ = value.ptr;
    git_buf_dispose(&value);
    return;
  }
  git_buf_dispose(&value);
  const QByteArray head = HeadBranch(repo_.get());
  if (head.startsWith("refs/heads/")) branchRef_ = head;
  // The result is not checked: a value that could not be stored is found from HEAD again at the
  // next open.
  git_config_set_string(config.get(), kBranchKey, branchRef_.constData());
}

QString Repository::Branch() const {
  const QByteArray ref = BranchRef();
  // "refs/heads/main" gives "main"; 11 is the length of "refs/heads/".
  return QString::fromUtf8(ref.startsWith("refs/heads/") ? ref.mid(11) : ref);
}

// Errors are dropped: the head is null both for an empty branch and for one that cannot be read.
git::Commit Repository::Head() const {
  git::Commit head;
  return ReadHead(&head, nullptr) ? std::move(head) : nullptr;
}

QString Repository::DamageText(const QString& what) const {
  return QStringLiteral("the history %1 is damaged: %2; nothing is committed over it (git fsck names the damage)")
      .arg(folder_, what);
}

// A missing branch is no error but an empty history, and leaves *head null. The head's tree is
// read as well, so that a head whose tree is gone counts as damage before anything builds on it.
bool Repository::ReadHead(git::Commit* head, QString* why) const {
  head->reset();
  git_oid id;
  const QByteArray ref = BranchRef();
  const int found = git_reference_name_to_id(&id, repo_.get(), ref.constData());
  if (found == GIT_ENOTFOUND) return true;
  if (found != 0)
    return Fail(why, DamageText(QStringLiteral("the branch %1 cannot be read (%2)").arg(QString::fromUtf8(ref), git::LastError())));
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo_.get(), &id) != 0)
    return Fail(why, DamageText(QStringLiteral("the head commit %1 cannot be read (%2)").arg(git::Hex(id), git::LastError())));
  head->reset(commit);
  git_tree* tree = nullptr;
  if (git_commit_tree(&tree, commit) != 0) {
    const QString what = QStringLiteral("the tree %1 of the head commit %2 cannot be read (%3)")
                             .arg(git::Hex(*git_commit_tree_id(commit)), git::Hex(id), git::LastError());
    head->reset();
    return Fail(why, DamageText(what));
  }
  // The tree was only read to check it; it is released at once.
  git_tree_free(tree);
  return true;
}

// A null commit (empty history) and an entry that is not a regular file both give true with
// *present false; only read failures give false.
bool Repository::MachineFile(const git_commit* commit, const QString& machine, QByteArray* bytes, bool* present,
                             QString* why) const {
  *present = false;
  if (!commit) return true;
  const QString name = FileNameOf(machine);
  git_tree* raw = nullptr;
  if (git_commit_tree(&raw, commit) != 0)
    return Fail(why, DamageText(QStringLiteral("the tree of commit %1 cannot be read (%2)")
                                    .arg(git::Hex(*git_commit_id(commit)), git::LastError())));
  const git::Tree tree(raw);
  const git_tree_entry* e = git_tree_entry_byname(tree.get(), name.toUtf8().constData());
  if (!e || !git::IsRegularFile(e)) return true;
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repo_.get(), git_tree_entry_id(e)) != 0)
    return Fail(why, DamageText(QStringLiteral("%1 of commit %2 (blob %3) cannot be read (%4)")
                                    .arg(name, git::Hex(*git_commit_id(commit)), git::Hex(*git_tree_entry_id(e)),
                                         git::LastError())));
  const git::Blob owner(blob);
  *bytes = git::BlobBytes(blob);
  *present = true;
  return true;
}

// False covers an unreadable head, an unreadable file and a machine without a point alike.
bool Repository::LastPoint(const QString& machine, QByteArray* bytes) const {
  git::Commit head;
  bool present = false;
  return ReadHead(&head, nullptr) && MachineFile(head.get(), machine, bytes, &present, nullptr) && present;
}

// The new tree is the parent's tree with the changes applied: a zero blob removes the name, and a
// name that is not there counts as removed already. Every tree gets .gitattributes when it lacks
// one. The commit moves no reference; MoveBranch does that.
bool Repository::CommitChanges(const git_commit* parent, const QList<FileChange>& changes,
                               const git_signature* author, const git_signature* committer,
                               const QString& message, git_oid* id, QString* why) {
  git::Tree base;
  if (parent) {
    git_tree* raw = nullptr;
    if (git_commit_tree(&raw, parent) != 0) return GitFail(why, QStringLiteral("the last point cannot be read"));
    base.reset(raw);
  }
  git_treebuilder* rawBuilder = nullptr;
  if (git_treebuilder_new(&rawBuilder, repo_.get(), base.get()) != 0)
    return GitFail(why, QStringLiteral("a tree cannot be made"));
  git::TreeBuilder builder(rawBuilder);
  for (const FileChange& change : changes) {
    const QByteArray file = change.name.toUtf8();
    const bool placed = git_oid_is_zero(&change.blob)
                            ? (git_treebuilder_get(builder.get(), file.constData()) == nullptr ||
                               git_treebuilder_remove(builder.get(), file.constData()) == 0)
                            : git_treebuilder_insert(nullptr, builder.get(), file.constData(), &change.blob,
                                                     change.mode) == 0;
    if (!placed) return GitFail(why, QStringLiteral("%1 cannot be put into the tree").arg(change.name));
  }
  if (!git_treebuilder_get(builder.get(), kAttributesName)) {
    git_oid attributes;
    if (git_blob_create_from_buffer(&attributes, repo_.get(), kAttributes, sizeof kAttributes - 1) != 0 ||
        git_treebuilder_insert(nullptr, builder.get(), kAttributesName, &attributes, GIT_FILEMODE_BLOB) != 0)
      return GitFail(why, QStringLiteral("%1 cannot be written").arg(QLatin1String(kAttributesName)));
  }
  git_oid treeId;
  if (git_treebuilder_write(&treeId, builder.get()) != 0) return GitFail(why, QStringLiteral("a tree cannot be written"));
  git_tree* rawTree = nullptr;
  if (git_tree_lookup(&rawTree, repo_.get(), &treeId) != 0) return GitFail(why, QStringLiteral("a tree cannot be read"));
  git::Tree tree(rawTree);
  const QByteArray text = message.toUtf8();
  // A first commit (null parent) is written with a parent count of 0, so the array's null entry is
  // not read.
  const git_commit* parents[] = {parent};
  if (git_commit_create(id, repo_.get(), nullptr, author, committer, nullptr, text.constData(), tree.get(),
                        parent ? 1 : 0, parents) != 0)
    return GitFail(why, QStringLiteral("the point cannot be committed"));
  return true;
}

bool Repository::MoveBranch(const git_oid& from, const git_oid& to, const QString& log, QString* why) {
  // A zero or unreadable commit id gives a null tree, which reads as "no files" on the before
  // side.
  const auto treeOf = [this](const git_oid& id) {
    git_commit* commit = nullptr;
    git_tree* tree = nullptr;
    if (!git_oid_is_zero(&id) && git_commit_lookup(&commit, repo_.get(), &id) == 0) {
      git_commit_tree(&tree, commit);
      git_commit_free(commit);
    }
    return git::Tree(tree);
  };
  // The work tree is at what HEAD names: the branch's last point, or where a hand turned it.
  const QByteArray ref = BranchRef();
  const QByteArray headBranch = HeadBranch(repo_.get());
  git_oid headId{};
  // An empty headBranch (detached HEAD) also differs from the branch. The files in the folder then
  // follow HEAD's commit, and the update has to start from there.
  const bool headElsewhere = headBranch != ref;
  if (headElsewhere) git_reference_name_to_id(&headId, repo_.get(), "HEAD");
  const git::Tree before = treeOf(headElsewhere ? headId : from);
  const git::Tree after = treeOf(to);
  if (!after) return GitFail(why, QStringLiteral("the new point %1 cannot be read").arg(git::Hex(to)));
  git_reference* moved = nullptr;
  const QByteArray text = log.toUtf8();
  // From nothing only while the branch has nothing: a branch whose head could not be read
  // is never replaced.
  const int force = git_oid_is_zero(&from) ? 0 : 1;
  if (git_reference_create_matching(&moved, repo_.get(), ref.constData(), &to, force,
                                    git_oid_is_zero(&from) ? nullptr : &from, text.constData()) != 0)
    return GitFail(why, QStringLiteral("%1 cannot be moved").arg(QString::fromUtf8(ref)));
  git_reference_free(moved);
  // HEAD is put back on the branch, and where it was is kept for TakeNotes.
  if (headElsewhere && git_repository_set_head(repo_.get(), ref.constData()) == 0)
    workTree_.headMoved = headBranch.isEmpty()
                              ? QStringLiteral("detached at %1").arg(git::Hex(headId).left(7))
                              : QStringLiteral("on %1").arg(QString::fromUtf8(headBranch.mid(11)));
  // The point is in the history whatever happens to the copy of its files.
  QString failure;
  // A failed file update is only noted: the method still returns true because the commit and the
  // branch stand.
  if (!UpdateWorkTree(repo_.get(), folder_, before.get(), after.get(), &workTree_, &failure))
    workTree_.failure = failure;
  return true;
}

// Each entry of the report becomes one note. The report is then cleared, so each note is handed
// out once.
QStringList Repository::TakeNotes() {
  QStringList notes;
  for (const QString& entry : workTree_.refused)
    notes << QStringLiteral("%1 in the history %2 is not written: the history's files are regular files only")
                 .arg(entry, folder_);
  for (const QString& aside : workTree_.keptAside) notes << QStringLiteral("history %1: %2").arg(folder_, aside);
  if (!workTree_.headMoved.isEmpty())
    notes << QStringLiteral("history %1: HEAD was %2; it is back on %3, the branch the history keeps its points on")
                 .arg(folder_, workTree_.headMoved, Branch());
  if (!workTree_.failure.isEmpty())
    notes << QStringLiteral("history %1: the point is committed, but the files there are not brought up to date: %2")
                 .arg(folder_, workTree_.failure);
  if (!workTree_.indexNote.isEmpty())
    notes << QStringLiteral("history %1: the point is committed and its file written, but git's index is not "
                            "up to date: %2")
                 .arg(folder_, workTree_.indexNote);
  workTree_ = WorkTreeReport();
  return notes;
}

bool Repository::CommitPoints(std::vector<PointWork>& points, QString* why) {
  git::Commit tip;
  if (!ReadHead(&tip, why)) return false;
  // A zero id stands for an empty branch, which MoveBranch then creates.
  const git_oid from = tip ? *git_commit_id(tip.get()) : git_oid{};
  // One point keeps the loose objects it has always had; a burst pays for one pack.
  std::optional<git::ObjectsInMemory> memory;
  // A single point writes loose objects; two or more are gathered in memory and written as one
  // pack.
  if (points.size() > 1) {
    memory.emplace(repo_.get());
    if (!memory->ready()) return GitFail(why, QStringLiteral("the points cannot be gathered"));
  }
  // Nothing of the points is kept: each says so with the one reason.
  const auto lose = [&points, why](const QString& reason) {
    for (PointWork& p : points) {
      p.kept = Kept::NothingChanged;
      p.id.clear();
    }
    return Fail(why, reason);
  };
  std::vector<git_oid> written;
  int committed = 0;
  QString lastMessage;
  for (PointWork& p : points) {
    const QString name = FileNameOf(p.machine);
    QByteArray previous;
    bool present = false;
    // A file that cannot be read skips this point only, with its reason in p.why; the others go
    // on.
    if (!MachineFile(tip.get(), p.machine, &previous, &present, &p.why)) continue;
    // Drafted against the current tip, which moves with each commit, so a second point for the
    // same machine in one burst compares with the first.
    const PointDraft point = p.draft(present ? &previous : nullptr);
    if (!point.worthKeeping) continue;
    git_oid blob;
    if (git_blob_create_from_buffer(&blob, repo_.get(), point.bytes.constData(), size_t(point.bytes.size())) != 0)
      return lose(WithGitError(QStringLiteral("%1 cannot be written").arg(name)));
    const git::Signature author = git::Author(repo_.get(), p.when);
    if (!author) return lose(WithGitError(QStringLiteral("no author for the point")));
    git_oid id;
    QString failure;
    if (!CommitChanges(tip.get(), {{name, blob}}, author.get(), author.get(), point.message, &id, &failure))
      return lose(failure);
    git_commit* made = nullptr;
    if (git_commit_lookup(&made, repo_.get(), &id) != 0) return lose(WithGitError(QStringLiteral("the point cannot be read")));
    // The new commit becomes the parent of the next point and, in the end, the branch's new head.
    tip.reset(made);
    const git_oid tree = *git_commit_tree_id(made);
    // The blob, tree, commit and attributes blob of each point are collected for the pack.
    written.insert(written.end(), {blob, tree, id, git::EntryId(made, QString::fromLatin1(kAttributesName))});
    p.kept = Kept::Committed;
    p.id = git::Hex(id);
    // Only the message's first line goes into the reflog text.
    lastMessage = point.message.section(QLatin1Char('\n'), 0, 0);
    ++committed;
  }
  // No point was worth keeping: the branch and the packs stay as they are.
  if (committed == 0) return true;
  if (memory) {
    // The pack is written before the branch moves, so the branch never names objects that are held
    // in memory only.
    if (!memory->WritePack(written)) return lose(WithGitError(QStringLiteral("the points cannot be written")));
    memory.reset();
  }
  // One point gives "commit: <first line>"; three give "commit: 3 points, the last <first line>".
  const QString log = committed == 1 ? QStringLiteral("commit: ") + lastMessage
                                     : QStringLiteral("commit: %1 points, the last %2").arg(QString::number(committed), lastMessage);
  if (QString failure; !MoveBranch(from, *git_commit_id(tip.get()), log, &failure)) return lose(failure);
  // Runs only after a successful move; its failures stay silent and do not touch the points.
  PackWhenDue();
  return true;
}

// Loose objects are packed from 30 up. From 8 packs up, every object goes into one new pack
// instead, and the old packs are removed. With 12 loose objects and 3 packs, nothing happens.
void Repository::PackWhenDue() {
  const std::vector<git_oid> loose = LooseObjects(gitDir());
  const QDir packDir(gitDir() + QStringLiteral("/objects/pack"));
  const QStringList packs = packDir.entryList({QStringLiteral("*.pack")}, QDir::Files);
  // Points committed together come as a pack each, without loose objects.
  const bool gather = packs.size() >= kPacksGathered;
  if (loose.size() < size_t(kLooseObjectsPacked) && !gather) return;
  git_packbuilder* raw = nullptr;
  // Any failure from here on returns without deleting anything, so every object stays where it
  // was.
  if (git_packbuilder_new(&raw, repo_.get()) != 0) return;
  git::PackBuilder pack(raw);
  if (gather) {
    // Every object there is, reachable or not (a fetch under way may not have named its
    // objects yet): the packs listed above can then go.
    git_odb* odb = nullptr;
    if (git_repository_odb(&odb, repo_.get()) != 0) return;
    // A non-zero return from the callback stops the listing, and no pack is written then.
    const int listed = git_odb_foreach(
        odb, [](const git_oid* id, void* builder) { return git_packbuilder_insert(static_cast<git_packbuilder*>(builder), id, nullptr); },
        pack.get());
    git_odb_free(odb);
    if (listed != 0) return;
  } else {
    for (const git_oid& id : loose)
      if (git_packbuilder_insert(pack.get(), &id, nullptr) != 0) return;
  }
  // With a null path, the pack and its index go into the repository's own pack folder.
  if (git_packbuilder_write(pack.get(), nullptr, 0, nullptr, nullptr) != 0) return;
  // Only once the pack and its index are on disk do the other copies go.
  const QByteArray objects = QFile::encodeName(gitDir()) + "/objects/";
  // Only the loose objects counted before the pack was built are removed; each of them is in the
  // new pack, both when gathering and when packing loose objects only.
  for (const git_oid& id : loose) {
    const QByteArray hex = git::Hex(id).toLatin1();
    ::unlink((objects + hex.left(2) + '/' + hex.mid(2)).constData());
  }
  if (!gather) return;
  // The new pack's name, so that the cleanup below does not remove it if it was already listed.
  const QString written = QStringLiteral("pack-%1.pack").arg(QString::fromLatin1(git_packbuilder_name(pack.get())));
  for (const QString& old : packs) {
    if (old == written) continue;
    const QString stem = packDir.filePath(old.chopped(5));
    // Each old pack goes together with its .idx and .rev files.
    for (const char* suffix : {".idx", ".rev", ".pack"}) QFile::remove(stem + QLatin1String(suffix));
  }
}

}  // namespace history
