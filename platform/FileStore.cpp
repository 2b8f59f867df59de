#include "platform/FileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

// False with the reason when path names something other than a regular file (a link
// counts as what it leads to); a path with nothing there passes. *st is what is there.
bool NothingOrAFile(const QByteArray& name, QString* reason, struct stat* st) {
  if (::stat(name.constData(), st) != 0) {
    st->st_nlink = 0;
    return true;
  }
  return S_ISREG(st->st_mode) || Fail(reason, NotAFileReason(st->st_mode));
}

// A file of our own beside `name`, created with O_EXCL and the usual 0666 less the umask;
// its name in *tmp. -1 with errno.
int CreateBeside(const QByteArray& name, const char* tag, QByteArray* tmp) {
  const qsizetype slash = name.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray() : name.left(slash + 1);
  const QByteArray base = slash < 0 ? name : name.mid(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = folder + '.' + base + tag +
           QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
    const int fd = ::open(tmp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes data into a new file beside `name`, on disk; its name in *tmp. False with errno
// (and no file left).
bool WriteBeside(const QByteArray& name, const char* tag, const QByteArray& data, QByteArray* tmp) {
  const int fd = CreateBeside(name, tag, tmp);
  if (fd < 0) return false;
  if (!WriteFully(fd, data) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(tmp->constData());
    errno = error;
    return false;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp->constData());
    errno = error;
    return false;
  }
  return true;
}

// A new name in a folder is on disk only once the folder is.
void SyncFolderOf(const QByteArray& name) {
  const qsizetype slash = name.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

QString TooLarge(qint64 maxBytes) {
  return QStringLiteral("%1 (more than %2 bytes)").arg(SystemReason(EFBIG)).arg(maxBytes);
}

// At most limit bytes from fd's position; false with errno.
bool ReadUpTo(int fd, qint64 limit, QByteArray* data) {
  char block[65536];
  while (data->size() < limit) {
    const ssize_t n = ::read(fd, block, size_t(std::min<qint64>(sizeof block, limit - data->size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data->append(block, n);
  }
  return true;
}

bool ReadAllAt(int fd, QByteArray* data) {
  data->clear();
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data->append(block, n);
    at += n;
  }
}

// The file is made to hold exactly data, on disk; false with errno.
bool Overwrite(int fd, const QByteArray& data) {
  return WriteFully(fd, data, 0) && ::ftruncate(fd, data.size()) == 0 && ::fsync(fd) == 0;
}

// The file is written where it lies: the folder refuses a file of our own, or other names
// (hard links) share the file and must see the new bytes too. Its old bytes are first kept
// in a copy beside it (where the folder allows one), so that even a write cut short by a
// crash leaves them on disk; the new bytes go over the old ones before the file is cut to
// size, so the old blocks stay allocated, and should anything fail the old bytes are
// written back into them.
bool StoreInPlace(const QString& path, const QByteArray& bytes, const QString& openReason,
                  QString* reason) {
  const QByteArray name = QFile::encodeName(path);
  int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  bool canRestore = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Fail(reason, openReason.isEmpty() ? SystemReason(errno) : openReason);

  QByteArray old;
  canRestore = canRestore && ReadAllAt(fd, &old);
  QByteArray copy;
  if (canRestore && !WriteBeside(name, ".parlix-old-", old, &copy)) {
    // A folder that takes no new file leaves only the copy in memory; a full disk refuses.
    if (errno != EACCES && errno != EPERM && errno != EROFS) {
      const int error = errno;
      ::close(fd);
      return Fail(reason, SystemReason(error));
    }
    copy.clear();
  }
  const auto dropCopy = [&copy] {
    if (!copy.isEmpty()) ::unlink(copy.constData());
  };
  if (!Overwrite(fd, bytes)) {
    const int error = errno;
    if (canRestore && Overwrite(fd, old)) dropCopy();
    ::close(fd);
    return Fail(reason, SystemReason(error));
  }
  // The last chance for the system to report a write it could not complete.
  if (::close(fd) != 0) return Fail(reason, SystemReason(errno));
  dropCopy();
  return true;
}

}  // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason, qint64 maxBytes) {
  // Non-blocking, so that a pipe without a writer or a line without carrier cannot hold the
  // open; a regular file reads the same either way.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(reason, SystemReason(errno));
  struct stat st {};
  QString refusal;
  if (::fstat(fd, &st) != 0)
    refusal = SystemReason(errno);
  else if (!S_ISREG(st.st_mode))
    refusal = NotAFileReason(st.st_mode);
  else if (st.st_size > maxBytes)
    refusal = TooLarge(maxBytes);
  QByteArray data;
  // One byte past the limit tells a file that grew since fstat().
  if (refusal.isEmpty() && !ReadUpTo(fd, maxBytes + 1, &data)) refusal = SystemReason(errno);
  if (refusal.isEmpty() && data.size() > maxBytes) refusal = TooLarge(maxBytes);
  ::close(fd);
  if (!refusal.isEmpty()) return Fail(reason, refusal);
  *bytes = std::move(data);
  return true;
}

bool StoreFileSafely(const QString& path, const QByteArray& bytes, QString* reason) {
  struct stat st {};
  if (!NothingOrAFile(QFile::encodeName(path), reason, &st)) return false;
  if (st.st_nlink > 1) return StoreInPlace(path, bytes, {}, reason);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    // A folder the user may not write to can still hold a file they may overwrite.
    if (QFileInfo(path).isFile()) return StoreInPlace(path, bytes, file.errorString(), reason);
    return Fail(reason, file.errorString());
  }
  // commit() alone has been seen to report success on a full disk when only its final
  // flush failed, leaving an empty file in place of the old one: push every byte out and
  // check it here, and cancel on any error so that the rename never happens. Written past
  // Qt's buffer, so that a disk that takes only part of the bytes is reported with the
  // system's reason (Qt says "Unknown error" for a short write).
  if (!WriteFully(file.handle(), bytes)) {
    const QString why = SystemReason(errno);
    file.cancelWriting();
    return Fail(reason, why);
  }
  if (::fsync(file.handle()) != 0) {
    const QString why = SystemReason(errno);
    file.cancelWriting();
    return Fail(reason, why);
  }
  if (file.error() != QFileDevice::NoError) {
    const QString why = file.errorString();
    file.cancelWriting();
    return Fail(reason, why);
  }
  if (!file.commit()) return Fail(reason, file.errorString());
  return true;
}

bool StoreNewFile(const QString& path, const QByteArray& bytes, QString* reason, bool* taken) {
  if (taken) *taken = false;
  const QByteArray name = QFile::encodeName(path);
  QByteArray tmp;
  if (!WriteBeside(name, ".parlix-new-", bytes, &tmp)) return Fail(reason, SystemReason(errno));
  // The name is taken only while it is free, in one step: never over anything, whoever
  // else makes a file of that name at the same moment.
  int done = ::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
  if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
    done = ::link(tmp.constData(), name.constData());
    const int error = errno;
    ::unlink(tmp.constData());
    errno = error;
  }
  if (done != 0) {
    const int error = errno;
    ::unlink(tmp.constData());
    if (taken) *taken = error == EEXIST;
    return Fail(reason, SystemReason(error));
  }
  SyncFolderOf(name);
  return true;
}

bool CanStoreFile(const QString& path, QString* reason) {
  const QFileInfo info(path);
  struct stat st {};
  if (!NothingOrAFile(QFile::encodeName(path), reason, &st)) return false;
  // The kind of file StoreFileSafely begins with, made and removed at once.
  QByteArray probe = QFile::encodeName(info.absolutePath() + QStringLiteral("/.parlix-XXXXXX"));
  int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.constData());
    return true;
  }
  const int folderError = errno;
  // A folder that refuses new files still lets StoreFileSafely write a file it may write.
  if (info.isFile()) {
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    return Fail(reason, SystemReason(errno));
  }
  return Fail(reason, SystemReason(folderError));
}

bool WriteFully(int fd, const QByteArray& data, qint64 offset) {
  qsizetype done = 0;
  while (done < data.size()) {
    const size_t left = size_t(data.size() - done);
    const ssize_t n = offset < 0 ? ::write(fd, data.constData() + done, left)
                                 : ::pwrite(fd, data.constData() + done, left, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

QString NotAFileReason(unsigned mode) {
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  return QStringLiteral("Not a regular file (a device, a pipe or a socket)");
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
