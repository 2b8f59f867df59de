/*
 * Finds the installed demo parameter set and, when a parameter folder is first created, places a
 * copy of it there. A folder that already exists is reported as present and left untouched.
 */
#include "platform/DemoSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/DataRoot.h"
#include "platform/Folders.h"

namespace platform {

QString DemoSetPath() {
  const QByteArray share = qgetenv("PARLIX_SHARE");
  const QString folder = share.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlix")
                                         : QString::fromLocal8Bit(share);
  const QString path = QDir::cleanPath(folder + QStringLiteral("/demo/QM52DEMO.PAR"));
  // Anything at the path other than a regular file, a folder included, yields an empty result.
  return QFileInfo(path).isFile() ? path : QString();
}

bool ProvideParamFolder(const QString& windowsFolder, QString* reason) {
  if (FolderExists(windowsFolder)) return true;
  if (!CreateFolderPath(windowsFolder, reason)) return false;
  const QString demo = DemoSetPath();
  // A copy the user may change; the demo set itself stays as installed.
  if (!demo.isEmpty()) {
    const QString copy = QDir(HostPath(windowsFolder)).filePath(QFileInfo(demo).fileName());
    // Permissions are set only after a successful copy; a failed copy is ignored and the folder
    // still counts as provided.
    if (QFile::copy(demo, copy)) QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  return true;
}

}  // namespace platform
