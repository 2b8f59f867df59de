#pragma once
#include <QList>
#include <QUrl>

namespace dialogs {

// The file dialogs' side bar: Qt keeps one for every program, and a folder since removed (a
// data root of a past run) is not offered; what is not a local file stays.
QList<QUrl> ExistingFolders(const QList<QUrl>& urls);

}  // namespace dialogs
