#include "history/Git.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileStore.h"

namespace history::git {

void EnsureLibrary() {
  static const bool ready = [] {
    git_libgit2_init();
    // A point is on disk when its commit returns, as the service log's record is.
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
    // A machine's file is some tens of kB, and a pack keeps it as a chain of changes to
    // another point's: kept once read, the next point of the chain is built on it.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_BLOB, size_t(1024 * 1024));
    // A hall's tree (a line per machine) is larger than libgit2 caches by default; a walk
    // from point to point reads each tree twice, as a commit's and as its parent's.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, size_t(1024 * 1024));
    return true;
  }();
  (void)ready;
}

void ReadWithoutHashCheck() {
  EnsureLibrary();
  git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
}

QString LastError(const QString& fallback) {
  const git_error* e = git_error_last();
  return e && e->message ? QString::fromUtf8(e->message).trimmed() : fallback;
}

QString Hex(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return QString::fromLatin1(text);
}

QDateTime AuthorTime(const git_commit* commit) {
  const git_signature* a = git_commit_author(commit);
  return QDateTime::fromSecsSinceEpoch(a->when.time, Qt::OffsetFromUTC, a->when.offset * 60);
}

namespace {

QString UserAtHost() {
  QString user;
  if (const passwd* pw = ::getpwuid(::getuid())) user = QString::fromLocal8Bit(pw->pw_name);
  if (user.isEmpty()) user = qEnvironmentVariable("USER", QStringLiteral("user"));
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) qstrcpy(host, "localhost");
  return user + QLatin1Char('@') + QString::fromLocal8Bit(host);
}

}  // namespace

Signature Author(git_repository* repo, const QDateTime& when) {
  const git_time_t seconds = when.toSecsSinceEpoch();
  const int offset = when.offsetFromUtc() / 60;
  git_signature* configured = nullptr;
  QByteArray name, email;
  if (git_signature_default(&configured, repo) == 0) {
    name = configured->name;
    email = configured->email;
    git_signature_free(configured);
  } else {
    name = email = UserAtHost().toUtf8();
  }
  git_signature* sig = nullptr;
  if (git_signature_new(&sig, name.constData(), email.constData(), seconds, offset) != 0) return nullptr;
  return Signature(sig);
}

bool IsRegularFile(const git_tree_entry* entry) {
  const git_filemode_t mode = git_tree_entry_filemode(entry);
  return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

QString EntryKind(const git_tree_entry* entry) {
  switch (git_tree_entry_filemode(entry)) {
    case GIT_FILEMODE_LINK: return QStringLiteral("a symbolic link");
    case GIT_FILEMODE_COMMIT: return QStringLiteral("a submodule");
    case GIT_FILEMODE_TREE: return QStringLiteral("a folder");
    case GIT_FILEMODE_BLOB:
    case GIT_FILEMODE_BLOB_EXECUTABLE: return QStringLiteral("a file");
    default: return QStringLiteral("an entry of mode %1").arg(int(git_tree_entry_filemode(entry)), 0, 8);
  }
}

git_oid EntryId(const git_commit* commit, const QString& name) {
  git_oid id{};
  git_tree* raw = nullptr;
  if (!commit || git_commit_tree(&raw, commit) != 0) return id;
  Tree tree(raw);
  if (const git_tree_entry* e = git_tree_entry_byname(tree.get(), name.toUtf8().constData()))
    if (IsRegularFile(e)) git_oid_cpy(&id, git_tree_entry_id(e));
  return id;
}

Blob FileAt(git_repository* repo, const git_commit* commit, const QString& name, git_oid* id) {
  const git_oid entry = EntryId(commit, name);
  if (id) git_oid_cpy(id, &entry);
  if (git_oid_is_zero(&entry)) return nullptr;
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, repo, &entry) != 0) return nullptr;
  return Blob(blob);
}

QByteArray BlobBytes(const git_blob* blob) {
  return QByteArray(static_cast<const char*>(git_blob_rawcontent(blob)), qsizetype(git_blob_rawsize(blob)));
}

WriteLock::WriteLock(const QString& gitDir, int waitMs) {
  const QByteArray path = QFile::encodeName(gitDir + QStringLiteral("/parlix.lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = SystemReason(errno);
    return;
  }
  // Another program's commit takes milliseconds; a pull's local part not much longer.
  int error = EWOULDBLOCK;
  for (int waited = 0;; waited += 50) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || waited >= waitMs) break;
    QThread::msleep(50);
  }
  error_ = error == EWOULDBLOCK ? QStringLiteral("another program is writing the history") : SystemReason(error);
  ::close(fd);
}

WriteLock::~WriteLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace history::git
