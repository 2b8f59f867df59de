#pragma once
#include <git2.h>

#include <QByteArray>
#include <QDateTime>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Small owners of libgit2's objects, and what every use of the library needs first.
namespace history::git {

// libgit2 is set up once for the process (and left set up until it ends).
void EnsureLibrary();

// For a process that from here on only shows what the history holds (lists, differences, a
// parameter's values): objects read are no longer hashed again, as git itself reads them.
// Damage on disk is still found by each object's zlib check. Whatever writes, or hands a
// file on to a control, keeps the hash check.
void ReadWithoutHashCheck();

template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using Repository = std::unique_ptr<git_repository, Freer<git_repository_free>>;
using Commit = std::unique_ptr<git_commit, Freer<git_commit_free>>;
using Tree = std::unique_ptr<git_tree, Freer<git_tree_free>>;
using Blob = std::unique_ptr<git_blob, Freer<git_blob_free>>;
using Object = std::unique_ptr<git_object, Freer<git_object_free>>;
using Reference = std::unique_ptr<git_reference, Freer<git_reference_free>>;
using Signature = std::unique_ptr<git_signature, Freer<git_signature_free>>;
using TreeBuilder = std::unique_ptr<git_treebuilder, Freer<git_treebuilder_free>>;
using Revwalk = std::unique_ptr<git_revwalk, Freer<git_revwalk_free>>;
using Remote = std::unique_ptr<git_remote, Freer<git_remote_free>>;
using Config = std::unique_ptr<git_config, Freer<git_config_free>>;
using PackBuilder = std::unique_ptr<git_packbuilder, Freer<git_packbuilder_free>>;

// libgit2's text for the last failure of this thread, or `fallback`.
QString LastError(const QString& fallback = QStringLiteral("unknown error"));

QString Hex(const git_oid& oid);

// The commit's author time with its offset.
QDateTime AuthorTime(const git_commit* commit);

// The author of new points: the user's git identity (user.name, user.email) when
// configured, else "user@host" as both; at `when`.
Signature Author(git_repository* repo, const QDateTime& when);

// A regular file (not a link, a submodule or a folder): the only kind of entry the history
// reads as a machine's file or writes into its work tree.
bool IsRegularFile(const git_tree_entry* entry);

// What a tree entry is, for a message: "a symbolic link", "a submodule", "a folder".
QString EntryKind(const git_tree_entry* entry);

// The blob of the regular file `name` at the top of the commit's tree; null when it has
// none or it cannot be read. *id gets its id (zero when none).
Blob FileAt(git_repository* repo, const git_commit* commit, const QString& name, git_oid* id = nullptr);

// The id of the regular file `name` in `commit` (zero when it has none).
git_oid EntryId(const git_commit* commit, const QString& name);

QByteArray BlobBytes(const git_blob* blob);

// A tree as git stores it, its entries read in place: a walk over a hall's history reads a
// tree of hundreds of entries for every commit, which libgit2 would turn into as many
// objects first.
class RawTree {
 public:
  struct Entry {
    QByteArrayView mode;  // octal, as git writes it
    QByteArrayView name;
    const unsigned char* id = nullptr;  // 20 bytes
    bool regularFile = false;
    bool folder = false;
  };
  RawTree() = default;
  RawTree(RawTree&& other) noexcept;
  RawTree& operator=(RawTree&& other) noexcept;
  ~RawTree();
  // False when the tree cannot be read (git's reason in LastError) or is no tree.
  bool Read(git_repository* repo, const git_oid& id);
  bool valid() const { return object_ != nullptr; }
  const git_oid& id() const { return id_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // The regular file `name`'s id; zero when it has none.
  git_oid FileId(QByteArrayView name) const;

 private:
  git_odb_object* object_ = nullptr;
  git_oid id_{};
  std::vector<Entry> entries_;
};

// The top-level names whose entry differs between two trees (either may be null: none), in
// one pass over both.
QStringList ChangedNames(const RawTree* after, const RawTree* before);

// While it lives, objects written through `repo` are held in memory; WritePack puts those
// named into one pack in the repository, on disk as durably as any write of the library.
// Let go before that, they are gone. Reads find them in memory as on disk meanwhile.
class ObjectsInMemory {
 public:
  explicit ObjectsInMemory(git_repository* repo);
  // The repository reads and writes on disk again.
  ~ObjectsInMemory();
  ObjectsInMemory(const ObjectsInMemory&) = delete;
  ObjectsInMemory& operator=(const ObjectsInMemory&) = delete;
  // False when the objects cannot be held in memory (LastError says why).
  bool ready() const { return memory_ != nullptr; }
  // Those of `ids` held here (the others were on disk already) into one pack. False with
  // LastError when the pack cannot be written.
  bool WritePack(const std::vector<git_oid>& ids);

 private:
  git_repository* repo_;
  git_odb* disk_ = nullptr;
  git_odb* memory_ = nullptr;
  git_odb_backend* held_ = nullptr;  // the memory_'s, owned by it
};

// Holds the repository's write lock (flock on a file in .git) while it lives; waits for
// another writer `waitMs` at most (0: takes it only when it is free now).
class WriteLock {
 public:
  explicit WriteLock(const QString& gitDir, int waitMs = 5000);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return fd_ >= 0; }
  QString error() const { return error_; }

 private:
  int fd_ = -1;
  QString error_;
};

}  // namespace history::git
