#include "platform/FileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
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

// The folder refused a file of our own, but the file itself may be writable: it is written
// where it lies. The new bytes go over the old ones before the file is cut to size, so the
// old file's blocks stay allocated; should anything fail, its old bytes are written back
// into them.
bool StoreInPlace(const QString& path, const QByteArray& bytes, const QString& folderReason,
                  QString* reason) {
  const QByteArray name = QFile::encodeName(path);
  int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  bool canRestore = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Fail(reason, folderReason);

  QByteArray old;
  canRestore = canRestore && ReadAllAt(fd, &old);
  if (!Overwrite(fd, bytes)) {
    const int error = errno;
    if (canRestore) Overwrite(fd, old);
    ::close(fd);
    return Fail(reason, SystemReason(error));
  }
  // The last chance for the system to report a write it could not complete.
  if (::close(fd) != 0) return Fail(reason, SystemReason(errno));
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
  else if (S_ISDIR(st.st_mode))
    refusal = SystemReason(EISDIR);
  else if (!S_ISREG(st.st_mode))
    refusal = QStringLiteral("Not a regular file (a device or a pipe)");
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

bool CanStoreFile(const QString& path, QString* reason) {
  const QFileInfo info(path);
  if (info.isDir()) return Fail(reason, SystemReason(EISDIR));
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

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
