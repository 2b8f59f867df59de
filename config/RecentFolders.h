#pragma once
#include <QString>
#include <QStringList>

// The folders the user last opened or stored a parameter file in, newest first, kept in
// <data root>/recent-folders (one per line) from run to run. The file dialogs offer them.
namespace config {

constexpr int kRecentFoldersKept = 10;

// Those that still exist.
QStringList RecentFolders();
// The folder of `filePath` becomes the newest. A file that cannot be written loses only
// this convenience: nothing is reported.
void RememberFolderOf(const QString& filePath);

}  // namespace config
