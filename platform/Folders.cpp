#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace platform {

bool FolderExists(const QString& windowsPath) {
  return QFileInfo(HostPath(windowsPath)).isDir();
}

static bool MakeLevel(const QString& hostPath, QString* reason) {
  const QByteArray native = QFile::encodeName(hostPath);
  if (::mkdir(native.constData(), 0777) == 0) return true;
  int err = errno;
  if (err == EEXIST && QFileInfo(hostPath).isDir()) return true;
  // Something that is no folder stands there: that, not its being there, is the cause.
  if (err == EEXIST) err = ENOTDIR;
  if (reason) *reason = SystemReason(err);
  return false;
}

bool CreateFolderPath(const QString& windowsPath, QString* reason) {
  QString path = windowsPath;
  if (!path.endsWith('\\')) path += '\\';
  // The levels below drive_c (the data root itself and drive_c) are ours to make too.
  const QString driveHost = HostPath(path.left(2) + "\\");
  const QStringList rootLevels = QDir::cleanPath(driveHost).split('/', Qt::SkipEmptyParts);
  QString built;
  for (const QString& level : rootLevels) {
    built += "/" + level;
    if (!MakeLevel(built, reason)) return false;
  }
  QString current = path.left(2);  // "C:"
  const QStringList levels = path.mid(3).split('\\', Qt::SkipEmptyParts);
  for (const QString& level : levels) {
    current += "\\" + level;
    if (!MakeLevel(HostPath(current), reason)) return false;
  }
  return true;
}

}  // namespace platform
