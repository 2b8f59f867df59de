#pragma once
#include <QString>

// Folder test and creation on the Windows form of a path, through the drive mapping.
namespace platform {

// True when the path names an existing folder.
bool FolderExists(const QString& windowsPath);

// Creates every missing level of "C:\A\B\" one after the other. A level that already
// exists counts as success; any other failure stops at once and returns false, with the
// system's reason in *reason when given.
bool CreateFolderPath(const QString& windowsPath, QString* reason = nullptr);

}  // namespace platform
