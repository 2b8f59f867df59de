#include "history/HistoryRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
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

bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

bool GitFail(QString* why, const QString& what) { return Fail(why, what + QStringLiteral(": ") + git::LastError()); }

// The ids of the loose objects under objects/.
std::vector<git_oid> LooseObjects(const QString& gitDir) {
  std::vector<git_oid> ids;
  for (int i = 0; i < 256; ++i) {
    const QByteArray prefix = QByteArray::number(i, 16).rightJustified(2, '0');
    const QByteArray dir = QFile::encodeName(gitDir) + "/objects/" + prefix;
    DIR* d = ::opendir(dir.constData());
    if (!d) continue;
    while (const dirent* e = ::readdir(d)) {
      const QByteArray rest(e->d_name);
      if (rest.size() != GIT_OID_HEXSZ - 2) continue;
      git_oid id;
      if (git_oid_fromstr(&id, (prefix + rest).constData()) == 0) ids.push_back(id);
    }
    ::closedir(d);
  }
  return ids;
}

}  // namespace

QString HistoryFolder() { return platform::DataRoot() + QStringLiteral("/history"); }

QString FileNameOf(const QString& machine) { return machine + QStringLiteral(".par"); }

bool Repository::Open(const QString& folder, bool create, QString* why) {
  git::EnsureLibrary();
  folder_ = folder;
  if (OpenExisting()) return true;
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
  if (!QDir().mkpath(place.absolutePath()))
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: the folder %2 cannot be made")
                         .arg(folder, place.absolutePath()));
  const QString made = QStringLiteral("%1/.%2.new-%3")
                           .arg(place.absolutePath(), place.fileName())
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  if (!QDir().mkdir(made))
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: the folder %2 cannot be made")
                         .arg(folder, made));
  git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  options.initial_head = "main";
  git_repository* repo = nullptr;
  const QByteArray path = QFile::encodeName(made);
  const bool initialised = git_repository_init_ext(&repo, path.constData(), &options) == 0;
  const QString initError = initialised ? QString() : git::LastError();
  git_repository_free(repo);
  int moveError = 0;
  if (initialised && ::rename(path.constData(), QFile::encodeName(folder).constData()) != 0) moveError = errno;
  if (!initialised || moveError != 0) QDir(made).removeRecursively();
  if (!initialised)
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: %2").arg(folder, initError));
  // ENOTEMPTY, EEXIST: another program's repository came first, and is the one.
  if (moveError != 0 && moveError != ENOTEMPTY && moveError != EEXIST)
    return Fail(why, QStringLiteral("the history repository %1 cannot be made: %2")
                         .arg(folder, SystemReason(moveError)));
  if (OpenExisting()) return true;
  return GitFail(why, QStringLiteral("%1 is no history repository").arg(folder));
}

bool Repository::OpenExisting() {
  git_repository* repo = nullptr;
  const QByteArray path = QFile::encodeName(folder_);
  if (git_repository_open_ext(&repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) return false;
  repo_.reset(repo);
  return true;
}

QString Repository::gitDir() const {
  QString dir = QString::fromUtf8(git_repository_path(repo_.get()));
  while (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir;
}

QByteArray Repository::BranchRef() const {
  git_reference* head = nullptr;
  if (git_reference_lookup(&head, repo_.get(), "HEAD") != 0) return "refs/heads/main";
  git::Reference owner(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) return "refs/heads/main";
  return git_reference_symbolic_target(head);
}

QString Repository::Branch() const {
  const QByteArray ref = BranchRef();
  return QString::fromUtf8(ref.startsWith("refs/heads/") ? ref.mid(11) : ref);
}

git::Commit Repository::Head() const {
  git_oid id;
  if (git_reference_name_to_id(&id, repo_.get(), BranchRef().constData()) != 0) return nullptr;
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repo_.get(), &id) != 0) return nullptr;
  return git::Commit(commit);
}

bool Repository::LastPoint(const QString& machine, QByteArray* bytes) const {
  const git::Commit head = Head();
  const git::Blob blob = git::FileAt(repo_.get(), head.get(), FileNameOf(machine));
  if (!blob) return false;
  *bytes = git::BlobBytes(blob.get());
  return true;
}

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
  const git_commit* parents[] = {parent};
  if (git_commit_create(id, repo_.get(), nullptr, author, committer, nullptr, text.constData(), tree.get(),
                        parent ? 1 : 0, parents) != 0)
    return GitFail(why, QStringLiteral("the point cannot be committed"));
  return true;
}

bool Repository::MoveBranch(const git_oid& from, const git_oid& to, const QString& log, QString* why) {
  git_reference* moved = nullptr;
  const QByteArray ref = BranchRef();
  const QByteArray text = log.toUtf8();
  if (git_reference_create_matching(&moved, repo_.get(), ref.constData(), &to, 1,
                                    git_oid_is_zero(&from) ? nullptr : &from, text.constData()) != 0)
    return GitFail(why, QStringLiteral("%1 cannot be moved").arg(QString::fromUtf8(ref)));
  git_reference_free(moved);
  git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
  options.checkout_strategy = GIT_CHECKOUT_FORCE;
  if (git_checkout_head(repo_.get(), &options) != 0)
    return GitFail(why, QStringLiteral("the files of %1 cannot be brought up to date").arg(folder_));
  return true;
}

bool Repository::CommitPoint(const QString& machine, const QDateTime& when,
                             const std::function<PointDraft(const QByteArray* previous)>& draft, Kept* kept,
                             QString* id, QString* why) {
  git::WriteLock lock(gitDir());
  if (!lock.held()) return Fail(why, QStringLiteral("%1 cannot be locked: %2").arg(gitDir(), lock.error()));
  const git::Commit head = Head();
  const QString name = FileNameOf(machine);
  const git::Blob last = git::FileAt(repo_.get(), head.get(), name);
  const QByteArray previous = last ? git::BlobBytes(last.get()) : QByteArray();
  const PointDraft point = draft(last ? &previous : nullptr);
  if (!point.worthKeeping) {
    *kept = Kept::NothingChanged;
    return true;
  }
  git_oid blob;
  if (git_blob_create_from_buffer(&blob, repo_.get(), point.bytes.constData(), size_t(point.bytes.size())) != 0)
    return GitFail(why, QStringLiteral("%1 cannot be written").arg(name));
  const git::Signature author = git::Author(repo_.get(), when);
  if (!author) return GitFail(why, QStringLiteral("no author for the point"));
  git_oid commit;
  if (!CommitChanges(head.get(), {{name, blob}}, author.get(), author.get(), point.message, &commit, why))
    return false;
  const git_oid from = head ? *git_commit_id(head.get()) : git_oid{};
  if (!MoveBranch(from, commit, QStringLiteral("commit: ") + point.message.section(QLatin1Char('\n'), 0, 0), why))
    return false;
  *kept = Kept::Committed;
  if (id) *id = git::Hex(commit);
  PackWhenDue();
  return true;
}

void Repository::PackWhenDue() {
  const std::vector<git_oid> loose = LooseObjects(gitDir());
  if (loose.size() < size_t(kLooseObjectsPacked)) return;
  const QDir packDir(gitDir() + QStringLiteral("/objects/pack"));
  const QStringList packs = packDir.entryList({QStringLiteral("*.pack")}, QDir::Files);
  const bool gather = packs.size() >= kPacksGathered;
  git_packbuilder* raw = nullptr;
  if (git_packbuilder_new(&raw, repo_.get()) != 0) return;
  git::PackBuilder pack(raw);
  if (gather) {
    // Every object there is, reachable or not (a fetch under way may not have named its
    // objects yet): the packs listed above can then go.
    git_odb* odb = nullptr;
    if (git_repository_odb(&odb, repo_.get()) != 0) return;
    const int listed = git_odb_foreach(
        odb, [](const git_oid* id, void* builder) { return git_packbuilder_insert(static_cast<git_packbuilder*>(builder), id, nullptr); },
        pack.get());
    git_odb_free(odb);
    if (listed != 0) return;
  } else {
    for (const git_oid& id : loose)
      if (git_packbuilder_insert(pack.get(), &id, nullptr) != 0) return;
  }
  if (git_packbuilder_write(pack.get(), nullptr, 0, nullptr, nullptr) != 0) return;
  // Only once the pack and its index are on disk do the other copies go.
  const QByteArray objects = QFile::encodeName(gitDir()) + "/objects/";
  for (const git_oid& id : loose) {
    const QByteArray hex = git::Hex(id).toLatin1();
    ::unlink((objects + hex.left(2) + '/' + hex.mid(2)).constData());
  }
  if (!gather) return;
  const QString written = QStringLiteral("pack-%1.pack").arg(QString::fromLatin1(git_packbuilder_name(pack.get())));
  for (const QString& old : packs) {
    if (old == written) continue;
    const QString stem = packDir.filePath(old.chopped(5));
    for (const char* suffix : {".idx", ".rev", ".pack"}) QFile::remove(stem + QLatin1String(suffix));
  }
}

}  // namespace history
