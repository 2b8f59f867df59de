#pragma once
// Paths that are no regular file, made in a test's own folder: a FIFO, a device node (made
// with mknod there, never taken from the system's /dev), a Unix socket, a folder, and
// symbolic links to them. Making a device needs root (CAP_MKNOD); without it the caller
// skips with the reason.
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

enum class SpecialFile { Fifo, Device, Socket, Folder };

inline const char* SpecialFileName(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::Fifo: return "FIFO";
    case SpecialFile::Device: return "device";
    case SpecialFile::Socket: return "socket";
    case SpecialFile::Folder: return "folder";
  }
  return "?";
}

// The device is a character device with the numbers of the null device: were it ever
// written to, nothing would happen.
inline bool MakeSpecialFile(const QString& path, SpecialFile kind, std::string* why) {
  const QByteArray name = QFile::encodeName(path);
  int done = -1;
  switch (kind) {
    case SpecialFile::Fifo: done = ::mkfifo(name.constData(), 0666); break;
    case SpecialFile::Device: done = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)); break;
    case SpecialFile::Folder: done = QDir().mkdir(path) ? 0 : -1; break;
    case SpecialFile::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path) break;
      std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
      done = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      const int error = errno;
      ::close(fd);
      errno = error;
      break;
    }
  }
  if (done == 0) return true;
  *why = std::string("cannot make a ") + SpecialFileName(kind) + " at " + name.toStdString() + ": " +
         std::strerror(errno) + (kind == SpecialFile::Device ? " (mknod needs root)" : "");
  return false;
}

// What is at path, without following a link: its type bits and device numbers, to see
// that nothing replaced it.
inline bool SameNode(const QString& path, const struct stat& before) {
  struct stat now {};
  return ::lstat(QFile::encodeName(path).constData(), &now) == 0 && now.st_ino == before.st_ino &&
         (now.st_mode & S_IFMT) == (before.st_mode & S_IFMT) && now.st_rdev == before.st_rdev;
}
