/*
 * Keeps a newest-first list of folders in a text file, one per line. Reading drops each repeat
 * after its first copy. Remembering a folder moves it to the front, trims the list and rewrites
 * the file.
 */
#include "config/RecentFolders.h"

#include <QFileInfo>

#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace config {
namespace {

QString ListPath() { return platform::DataRoot() + QStringLiteral("/recent-folders"); }

QStringList Stored() {
  QByteArray bytes;
  QString reason;
  if (!ReadWholeFile(ListPath(), &bytes, &reason, 64 * 1024)) return {};
  QStringList folders;
  for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!folders.contains(line)) folders << line;
  return folders;
}

}  // namespace

QStringList RecentFolders() {
  QStringList existing;
  for (const QString& folder : Stored())
    if (QFileInfo(folder).isDir()) existing << folder;
  return existing;
}

void RememberFolderOf(const QString& filePath) {
  const QString folder = QFileInfo(filePath).absolutePath();
  QStringList folders = Stored();
  folders.removeAll(folder);
  folders.prepend(folder);
  while (folders.size() > kRecentFoldersKept) folders.removeLast();
  QString reason;
  // A failed write is ignored; reason is never read.
  StoreFileSafely(ListPath(), (folders.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &reason);
}

}  // namespace config
