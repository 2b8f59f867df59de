#include "platform/FileStore.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool Fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail(reason, file.errorString());
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return Fail(reason, file.errorString());
  *bytes = std::move(data);
  return true;
}

bool StoreFileSafely(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Fail(reason, file.errorString());
  // commit() alone has been seen to report success on a full disk when only its final
  // flush failed, leaving an empty file in place of the old one: push every byte out and
  // check it here, and cancel on any error so that the rename never happens.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return Fail(reason, why);
  }
  if (::fsync(file.handle()) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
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
