#pragma once
#include <QByteArray>
#include <QString>

// Whole-file input and output for parameter files. Failures come back with the system's
// reason (for example "No space left on device") for the error box. Only regular files are
// read or stored: a folder, device, pipe or socket at the path (or where a link leads) is
// refused with its reason and never replaced.

// The whole regular file at path. Anything else (a folder, a device, a pipe) is refused
// without waiting for it, and so is a file of more than maxBytes bytes, before it is read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason, qint64 maxBytes);

// Why something at a path that is no regular file (of this st_mode) is neither read nor
// stored: "Is a directory", or that it is a device, a pipe or a socket.
QString NotAFileReason(unsigned mode);

// The system's text for an errno value ("Permission denied"), as every failure report
// gives it.
QString SystemReason(int error);

// Writes a temporary file in the same folder and renames it over path only once every
// byte is known to be on disk: a full disk or a vanished device leaves the old file as it
// was and no temporary file behind. A file with other hard links, and one whose folder
// refuses the temporary file, is overwritten in place instead, so that every name sees the
// new bytes: its old bytes are kept in a copy beside it until the new ones are on disk
// (where the folder allows one), every write and the final flush are checked, and on a
// failure the old bytes are written back.
bool StoreFileSafely(const QString& path, const QByteArray& bytes, QString* reason);

// A file that did not exist: written beside path and given its name, on disk, only while
// nothing has that name, so that nothing is ever replaced. False with the reason; *taken
// says the name was in use.
bool StoreNewFile(const QString& path, const QByteArray& bytes, QString* reason, bool* taken = nullptr);

// Whether StoreFileSafely could write path now, found out without changing what is there:
// false with the system's reason for a folder, a device, pipe or socket, a missing or
// read-only folder (unless the file itself may be written), a read-only file system.
bool CanStoreFile(const QString& path, QString* reason);

// Every byte of data written to fd, however the system splits the writes: at fd's position,
// or from `offset` on when it is not negative. False with errno set (EIO for a write that
// took nothing).
bool WriteFully(int fd, const QByteArray& data, qint64 offset = -1);
