/*
 * Wraps the libgit2 calls the history needs: one-time setup, error text, signatures, and lookups
 * of a regular file in a commit's top tree. RawTree keeps a tree's raw object and parses its
 * entries as views into that buffer. ChangedNames merges two such entry lists in git's order.
 * ObjectsInMemory swaps in an object database with an in-memory backend on top, and WritePack
 * copies chosen objects into a pack on disk. WriteLock takes an exclusive flock on a file in the
 * git directory, retrying for a while.
 */
#include "history/Git.h"

#include <git2/sys/mempack.h>
#include <git2/sys/odb_backend.h>
#include <git2/sys/repository.h>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileStore.h"

namespace history::git {

void EnsureLibrary() {
  // A function-local static: the lambda runs once per process even with callers on several
  // threads.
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
  // Strict hash verification is a global libgit2 option, so this holds for every repository the
  // process opens.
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
  // Git keeps the offset in minutes and QDateTime wants seconds: +120 becomes 7200.
  return QDateTime::fromSecsSinceEpoch(a->when.time, Qt::OffsetFromUTC, a->when.offset * 60);
}

namespace {

QString UserAtHost() {
  QString user;
  if (const passwd* pw = ::getpwuid(::getuid())) user = QString::fromLocal8Bit(pw->pw_name);
  if (user.isEmpty()) user = qEnvironmentVariable("USER", QStringLiteral("user"));
  char host[256] = {};
  // One byte is held back and the buffer is zeroed, so a truncated host name still ends in NUL; a
  // failed or empty name becomes "localhost".
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) qstrcpy(host, "localhost");
  return user + QLatin1Char('@') + QString::fromLocal8Bit(host);
}

}  // namespace

Signature Author(git_repository* repo, const QDateTime& when) {
  const git_time_t seconds = when.toSecsSinceEpoch();
  const int offset = when.offsetFromUtc() / 60;
  git_signature* configured = nullptr;
  QByteArray name, email;
  // The configured name and email are copied into QByteArrays before the signature they came from
  // is freed.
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
  // A null commit or an unreadable tree gives the zero id, the same as no such entry.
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

// Entries point into object_'s buffer; moving the pointer and the vector together keeps those
// views valid, and the source is left without an object.
RawTree::RawTree(RawTree&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)), id_(other.id_), entries_(std::move(other.entries_)) {}

RawTree& RawTree::operator=(RawTree&& other) noexcept {
  if (this != &other) {
    git_odb_object_free(object_);
    object_ = std::exchange(other.object_, nullptr);
    id_ = other.id_;
    entries_ = std::move(other.entries_);
  }
  return *this;
}

RawTree::~RawTree() { git_odb_object_free(object_); }

bool RawTree::Read(git_repository* repo, const git_oid& id) {
  git_odb_object_free(object_);
  object_ = nullptr;
  entries_.clear();
  id_ = id;
  git_odb* odb = nullptr;
  if (git_repository_odb(&odb, repo) != 0) return false;
  const int read = git_odb_read(&object_, odb, &id);
  git_odb_free(odb);
  if (read != 0) return false;
  // Records the reason for LastError and leaves the tree empty, so valid() is false.
  const auto fail = [this](const char* what) {
    git_error_set_str(GIT_ERROR_OBJECT, what);
    git_odb_object_free(object_);
    object_ = nullptr;
    entries_.clear();
    return false;
  };
  if (git_odb_object_type(object_) != GIT_OBJECT_TREE) return fail("the object is no tree");
  // "MODE NAME\0" and the entry's 20-byte id, one entry after another.
  const char* at = static_cast<const char*>(git_odb_object_data(object_));
  const char* const end = at + git_odb_object_size(object_);
  while (at < end) {
    const char* space = static_cast<const char*>(std::memchr(at, ' ', size_t(end - at)));
    const char* nul = space ? static_cast<const char*>(std::memchr(space + 1, 0, size_t(end - space - 1))) : nullptr;
    // A missing space or NUL, or fewer than GIT_OID_RAWSZ bytes after the NUL, means a truncated
    // entry.
    if (!nul || end - nul - 1 < GIT_OID_RAWSZ) return fail("a tree entry is cut short");
    const QByteArrayView mode(at, space - at);
    Entry e;
    e.mode = mode;
    e.name = QByteArrayView(space + 1, nul - space - 1);
    e.id = reinterpret_cast<const unsigned char*>(nul + 1);
    e.regularFile = mode == "100644" || mode == "100755";
    // Git writes a folder's mode without a leading zero, "40000".
    e.folder = mode == "40000";
    entries_.push_back(e);
    // Example: "100644 a.par" plus its NUL is 13 bytes, and with the 20-byte id the entry takes
    // 33; the next entry begins right after.
    at = nul + 1 + GIT_OID_RAWSZ;
  }
  return true;
}

git_oid RawTree::FileId(QByteArrayView name) const {
  git_oid id{};
  for (const Entry& e : entries_)
    if (e.name == name) {
      if (e.regularFile) git_oid_fromraw(&id, e.id);
      break;
    }
  return id;
}

namespace {

// git's order of tree entries: by name, a folder's as if it ended in "/".
int EntryOrder(const RawTree::Entry& a, const RawTree::Entry& b) {
  const qsizetype common = qMin(a.name.size(), b.name.size());
  if (const int c = std::memcmp(a.name.data(), b.name.data(), size_t(common)); c != 0) return c;
  const auto next = [common](const RawTree::Entry& e) {
    // A name that has ended counts as 0, or as '/' for a folder, so "a" sorts before "ab" and a
    // folder "a" sorts as "a/".
    return common < e.name.size() ? static_cast<unsigned char>(e.name[common]) : e.folder ? '/' : 0;
  };
  // Example: file "a.par" against folder "a": the first character ties, then '.' (46) meets '/'
  // (47), so the file comes first.
  return int(next(a)) - int(next(b));
}

}  // namespace

QStringList ChangedNames(const RawTree* after, const RawTree* before) {
  QStringList changed;
  if (after && before && git_oid_equal(&after->id(), &before->id())) return changed;
  static const std::vector<RawTree::Entry> kNone;
  const std::vector<RawTree::Entry>& a = after ? after->entries() : kNone;
  const std::vector<RawTree::Entry>& b = before ? before->entries() : kNone;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Both lists are in git's order, so one merge pass finds names only in after (order < 0), only
    // in before (order > 0), and names in both.
    const int order = i == a.size() ? 1 : j == b.size() ? -1 : EntryOrder(a[i], b[j]);
    if (order < 0) {
      changed << QString::fromUtf8(a[i++].name);
    } else if (order > 0) {
      changed << QString::fromUtf8(b[j++].name);
    } else {
      // A name in both counts when its id or mode differs, e.g. a file made executable with
      // unchanged contents.
      if (std::memcmp(a[i].id, b[j].id, GIT_OID_RAWSZ) != 0 || a[i].mode != b[j].mode)
        changed << QString::fromUtf8(a[i].name);
      ++i;
      ++j;
    }
  }
  return changed;
}

ObjectsInMemory::ObjectsInMemory(git_repository* repo) : repo_(repo) {
  // A database of its own for the while: the one the repository had comes back whole,
  // and nothing written afterwards can land in memory and be lost.
  git_buf objects = GIT_BUF_INIT;
  git_odb* memory = nullptr;
  git_odb_backend* held = nullptr;
  // Each step runs only if the one before succeeded; disk_ keeps a reference to the repository's
  // own database so it can be put back.
  const bool made = git_repository_odb(&disk_, repo) == 0 &&
                    git_repository_item_path(&objects, repo, GIT_REPOSITORY_ITEM_OBJECTS) == 0 &&
                    git_odb_open(&memory, objects.ptr) == 0 && git_mempack_new(&held) == 0;
  git_buf_dispose(&objects);
  // Above every other: each write goes into memory.
  if (made && git_odb_add_backend(memory, held, 999) == 0) {
    held_ = held;
  } else if (held) {
    held->free(held);
  }
  if (held_ && git_repository_set_odb(repo, memory) == 0) {
    memory_ = memory;
    return;
  }
  // If the repository will not take the new database, it is freed with its backend, ready() is
  // false, and the repository keeps its old database.
  held_ = nullptr;
  git_odb_free(memory);
}

ObjectsInMemory::~ObjectsInMemory() {
  if (memory_) {
    // The original database goes back before the memory one is freed, so objects not packed by
    // then are dropped with it.
    git_repository_set_odb(repo_, disk_);
    git_odb_free(memory_);
  }
  git_odb_free(disk_);
}

bool ObjectsInMemory::WritePack(const std::vector<git_oid>& ids) {
  git_packbuilder* raw = nullptr;
  if (!memory_ || git_packbuilder_new(&raw, repo_) != 0) return false;
  PackBuilder pack(raw);
  // git_mempack_dump would pack every file of each commit's tree, not only the new ones.
  for (const git_oid& id : ids)
    if (held_->exists(held_, &id) && git_packbuilder_insert(pack.get(), &id, nullptr) != 0) return false;
  // When no named object was in memory, no pack is written and the call succeeds.
  return git_packbuilder_object_count(pack.get()) == 0 ||
         git_packbuilder_write(pack.get(), nullptr, 0, nullptr, nullptr) == 0;
}

WriteLock::WriteLock(const QString& gitDir, int waitMs) {
  const QByteArray path = QFile::encodeName(gitDir + QStringLiteral("/parlix.lock"));
  // The flock on this file is the lock, not the file's existence; O_CLOEXEC keeps the descriptor
  // out of child processes.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = SystemReason(errno);
    return;
  }
  // Another program's commit takes milliseconds; a pull's local part not much longer.
  int error = EWOULDBLOCK;
  // Example: with waitMs 5000 a try is made every 50 ms, 101 in all, the last at 5000; with 0
  // there is one try only.
  for (int waited = 0;; waited += 50) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    error = errno;
    // An interrupted call retries at once but still counts 50 ms toward the wait.
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || waited >= waitMs) break;
    QThread::msleep(50);
  }
  // Only a lock held by another process gets this message; any other errno goes through
  // SystemReason, and the descriptor is closed so held() is false.
  error_ = error == EWOULDBLOCK ? QStringLiteral("another program is writing the history") : SystemReason(error);
  ::close(fd);
}

WriteLock::~WriteLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace history::git
