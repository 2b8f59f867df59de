#pragma once
#include <QByteArray>
#include <QString>

// Whole-file input and output for parameter files. Failures come back with the system's
// reason (for example "No space left on device") for the error box.

// The whole regular file at path. Anything else (a folder, a device, a pipe) is refused
// without waiting for it, and so is a file of more than maxBytes bytes, before it is read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason, qint64 maxBytes);

// The system's text for an errno value ("Permission denied"), as every failure report
// gives it.
QString SystemReason(int error);

// Writes a temporary file in the same folder and renames it over path only once every
// byte is known to be on disk: a full disk or a vanished device leaves the old file as it
// was and no temporary file behind. When the folder refuses the temporary file, an
// existing file the user may write is overwritten in place instead, every write and the
// final flush still checked; on a failure its old bytes are written back where possible.
bool StoreFileSafely(const QString& path, const QByteArray& bytes, QString* reason);

// Whether StoreFileSafely could write path now, found out without changing what is there:
// false with the system's reason for a folder, a missing or read-only folder (unless the
// file itself may be written), a read-only file system.
bool CanStoreFile(const QString& path, QString* reason);

// Every byte of data written to fd, however the system splits the writes: at fd's position,
// or from `offset` on when it is not negative. False with errno set (EIO for a write that
// took nothing).
bool WriteFully(int fd, const QByteArray& data, qint64 offset = -1);
