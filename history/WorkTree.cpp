/*
 * Moves a checked-out folder from one tree of the history to another without trusting what is on
 * disk. Update first walks the target tree, writing each changed regular file through a temporary
 * file and a rename and recursing into subfolders, then walks the old tree to delete files and
 * folders that disappeared. A file whose disk bytes match neither the old nor the new blob is
 * renamed aside first, so edits made by hand survive. Entries it will not place go to the report
 * instead of failing the move, and UpdateWorkTree finally loads the target tree into git's index,
 * where a failure only adds a note.
 */
#include "history/WorkTree.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/Git.h"
#include "platform/FileStore.h"

namespace history {
namespace {

bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

enum class OnDisk { Missing, Regular, Other };

// lstat reports a link as Other rather than following it; any lstat failure, not just absence,
// reads as Missing.
OnDisk Look(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return OnDisk::Missing;
  return S_ISREG(st.st_mode) ? OnDisk::Regular : OnDisk::Other;
}

// The bytes of a regular file, never through a link; false for anything else.
bool ReadRegular(const QByteArray& path, QByteArray* bytes) {
  // O_NOFOLLOW fails on a link in the last component; O_NONBLOCK keeps a FIFO from blocking the
  // open before fstat rejects it.
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes->clear();
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried; 0 ends the file, a negative count fails the whole read.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes->append(buffer, n);
  }
  ::close(fd);
  return ok;
}

bool BlobBytes(git_repository* repo, const git_oid& id, QByteArray* bytes) {
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, &id) != 0) return false;
  const git::Blob blob(raw);
  *bytes = git::BlobBytes(blob.get());
  return true;
}

// Written beside its place and renamed over it: a link there is replaced, never followed.
bool WriteFile(const QString& folder, const QString& name, const QByteArray& bytes, bool executable, QString* why) {
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
  const QByteArray temp = QFile::encodeName(QStringLiteral("%1/.%2.new-%3")
                                                .arg(folder, name)
                                                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executable ? 0755 : 0644);
  if (fd < 0) return Fail(why, QStringLiteral("%1 cannot be written: %2").arg(name, SystemReason(errno)));
  bool ok = WriteFully(fd, bytes);
  // errno is taken at once because close and unlink may overwrite it.
  int error = ok ? 0 : errno;
  // A close error counts only when writing succeeded, so the first error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.constData(), path.constData()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return true;
  ::unlink(temp.constData());
  return Fail(why, QStringLiteral("%1 cannot be written: %2").arg(name, SystemReason(error)));
}

// A file edited by hand goes to NAME.edited-<time> (never over another file) before the
// history's copy takes its place.
bool KeepAside(const QString& folder, const QString& name, WorkTreeReport* report, QString* why) {
  // Local time to the second; tries NAME.edited-STAMP, then -1 up to -99, checking each first
  // because rename would replace an existing file, and fails once all 100 are taken.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 0; n < 100; ++n) {
    const QString aside = QStringLiteral("%1.edited-%2%3").arg(name, stamp, n ? QStringLiteral("-%1").arg(n) : QString());
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + aside);
    if (Look(target) != OnDisk::Missing) continue;
    if (::rename(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), target.constData()) != 0)
      return Fail(why, QStringLiteral("%1 holds edits that were never committed and cannot be kept aside: %2")
                           .arg(name, SystemReason(errno)));
    report->keptAside << QStringLiteral("%1: edits that were never committed are kept in %2").arg(name, aside);
    return true;
  }
  return Fail(why, QStringLiteral("%1 holds edits that were never committed and cannot be kept aside").arg(name));
}

// Null on either side is a change, so an added or vanished entry differs; a mode change alone
// differs too.
bool SameEntry(const git_tree_entry* a, const git_tree_entry* b) {
  return a && b && git_tree_entry_filemode(a) == git_tree_entry_filemode(b) &&
         git_oid_equal(git_tree_entry_id(a), git_tree_entry_id(b));
}

// What git's own folder is called in any spelling a file system may fold it to.
bool IsGitFolderName(const QString& name) { return name.compare(QStringLiteral(".git"), Qt::CaseInsensitive) == 0; }

// Failures here do not fail the update; they become indexNote, with a specific message when
// index.lock is left behind.
void UpdateIndex(git_repository* repo, const git_tree* to, WorkTreeReport* report) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) {
    report->indexNote = git::LastError();
    return;
  }
  const bool done = git_index_read_tree(raw, to) == 0 && git_index_write(raw) == 0;
  if (!done) {
    QString dir = QString::fromUtf8(git_repository_path(repo));
    while (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    const QString lock = dir + QStringLiteral("/index.lock");
    report->indexNote = QFile::exists(lock)
                            ? QStringLiteral("%1 is held (left by a git program that ended early?); remove it when "
                                             "no git program is running")
                                  .arg(lock)
                            : git::LastError();
  }
  git_index_free(raw);
}

}  // namespace

namespace {

// Empty when the entry is missing, is not a folder or cannot be looked up; callers treat that as
// an empty tree.
git::Tree Subtree(git_repository* repo, const git_tree* tree, const char* name) {
  const git_tree_entry* e = tree ? git_tree_entry_byname(tree, name) : nullptr;
  git_tree* sub = nullptr;
  if (e && git_tree_entry_filemode(e) == GIT_FILEMODE_TREE) git_tree_lookup(&sub, repo, git_tree_entry_id(e));
  return git::Tree(sub);
}

// A folder of the history (approved/): a real folder, made where nothing is, never a link.
bool FolderThere(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  struct stat st {};
  // A link to a folder is not S_ISDIR under lstat and so is refused; mkdir fails when the parent
  // is missing.
  if (::lstat(p.constData(), &st) == 0) return S_ISDIR(st.st_mode);
  return ::mkdir(p.constData(), 0755) == 0;
}

// `dir` holds the entries of `to` (null: none) where it held those of `from`; names in the
// report are given under `prefix`.
bool Update(git_repository* repo, const QString& dir, const QString& prefix, const git_tree* from,
            const git_tree* to, WorkTreeReport* report, QString* why) {
  for (size_t i = 0; to && i < git_tree_entrycount(to); ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(to, i);
    const QString name = QString::fromUtf8(git_tree_entry_name(e));
    const git_tree_entry* old = from ? git_tree_entry_byname(from, git_tree_entry_name(e)) : nullptr;
    // A folder is no machine's file: one named like one is left out, as a link is.
    const bool folder = git_tree_entry_filemode(e) == GIT_FILEMODE_TREE && !name.endsWith(QStringLiteral(".par"));
    // Refused entries are reported only when they changed, so the same link is not reported at
    // every update.
    if (IsGitFolderName(name) || name.contains(QLatin1Char('/')) || (!git::IsRegularFile(e) && !folder)) {
      if (!SameEntry(old, e)) report->refused << QStringLiteral("%1%2 (%3)").arg(prefix, name, git::EntryKind(e));
      continue;
    }
    if (folder) {
      // An unchanged folder is skipped only if it really exists; otherwise it is made and filled
      // again.
      if (SameEntry(old, e) && FolderThere(dir + QLatin1Char('/') + name)) continue;
      if (!FolderThere(dir + QLatin1Char('/') + name)) {
        report->refused << QStringLiteral("%1%2 (something other than a folder is in its place)").arg(prefix, name);
        continue;
      }
      const git::Tree before = Subtree(repo, from, git_tree_entry_name(e));
      const git::Tree after = Subtree(repo, to, git_tree_entry_name(e));
      if (!after) return Fail(why, QStringLiteral("%1%2 cannot be read: %3").arg(prefix, name, git::LastError()));
      // The prefix grows to "approved/" and so on, so report lines name the path from the top.
      if (!Update(repo, dir + QLatin1Char('/') + name, prefix + name + QLatin1Char('/'), before.get(), after.get(),
                  report, why))
        return false;
      continue;
    }
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
    const OnDisk disk = Look(path);
    const bool unchanged = SameEntry(old, e);
    // An unchanged entry with a regular file on disk is left without comparing bytes, so hand
    // edits to it stay.
    if (unchanged && disk == OnDisk::Regular) continue;
    QByteArray bytes;
    if (!BlobBytes(repo, *git_tree_entry_id(e), &bytes))
      return Fail(why, QStringLiteral("%1%2 (blob %3) cannot be read: %4")
                           .arg(prefix, name, git::Hex(*git_tree_entry_id(e)), git::LastError()));
    if (disk == OnDisk::Regular) {
      QByteArray there, before;
      // Bytes equal to the new blob need no write; bytes equal to the old blob are overwritten
      // silently; anything else is kept aside first. Missing or Other entries are not kept aside.
      if (ReadRegular(path, &there) && there == bytes) continue;
      const bool asBefore = old && git::IsRegularFile(old) && BlobBytes(repo, *git_tree_entry_id(old), &before) &&
                            before == there;
      if (!asBefore && !KeepAside(dir, name, report, why)) return false;
    }
    QString failure;
    if (!WriteFile(dir, name, bytes, git_tree_entry_filemode(e) == GIT_FILEMODE_BLOB_EXECUTABLE, &failure)) {
      // A folder in the work tree where the file belongs is left as it is.
      if (disk == OnDisk::Other) {
        report->refused << QStringLiteral("%1%2 (something other than a file is in its place)").arg(prefix, name);
        continue;
      }
      return Fail(why, failure);
    }
  }
  for (size_t i = 0; from && i < git_tree_entrycount(from); ++i) {
    const git_tree_entry* o = git_tree_entry_byindex(from, i);
    const git_tree_entry* now = to ? git_tree_entry_byname(to, git_tree_entry_name(o)) : nullptr;
    const QString name = QString::fromUtf8(git_tree_entry_name(o));
    if (git_tree_entry_filemode(o) == GIT_FILEMODE_TREE) {
      // A folder still present in the target was handled by the first pass.
      if (now && git_tree_entry_filemode(now) == GIT_FILEMODE_TREE) continue;
      const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
      struct stat st {};
      if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const git::Tree gone = Subtree(repo, from, git_tree_entry_name(o));
      // Recursing with no target tree deletes or keeps aside everything the old folder held.
      if (!Update(repo, dir + QLatin1Char('/') + name, prefix + name + QLatin1Char('/'), gone.get(), nullptr, report, why))
        return false;
      ::rmdir(path.constData());  // only when nothing else is left in it
      continue;
    }
    if (!git::IsRegularFile(o)) continue;
    // A file still present in the target was written by the first pass; only regular files are
    // ever removed.
    if (now && git::IsRegularFile(now)) continue;
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
    QByteArray there, before;
    if (Look(path) != OnDisk::Regular || !ReadRegular(path, &there)) continue;
    // Deleted only when the bytes match the old blob; an edited file, or one whose old blob cannot
    // be read, is kept aside instead.
    if (BlobBytes(repo, *git_tree_entry_id(o), &before) && before == there) {
      ::unlink(path.constData());
    } else if (!KeepAside(dir, name, report, why)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool UpdateWorkTree(git_repository* repo, const QString& folder, const git_tree* from, const git_tree* to,
                    WorkTreeReport* report, QString* why) {
  if (!Update(repo, folder, QString(), from, to, report, why)) return false;
  // Run only after the work tree is updated; its failure reaches the caller as a note in the
  // report, not as false.
  UpdateIndex(repo, to, report);
  return true;
}

}  // namespace history
