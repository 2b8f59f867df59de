#pragma once
#include <QString>

// The demo parameter set that comes with the program, for trying it without the maker's
// files: parlix-sim holds it when given no file, and the first start puts it into the
// folder of parameter files.
namespace platform {

// <program folder>/../share/parlix/demo/QM52DEMO.PAR, where the install (and the build
// tree) puts it; $PARLIX_SHARE/demo/... instead when set (tests). Empty when it is not there.
QString DemoSetPath();

// The folder `windowsFolder` ("C:\vivozazi\") is made when missing, and then gets the demo
// set. False, with the reason, when the folder could not be made; an existing folder is
// left as it is.
bool ProvideParamFolder(const QString& windowsFolder, QString* reason);

}  // namespace platform
