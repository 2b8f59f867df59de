#pragma once
#include <QString>
#include <QStringList>

// What `parlix` is told on its command line, beside Qt's own options (-platform, -style,
// ...): --help, --version, and one parameter file to open.
struct StartArguments {
  enum Action { Run, Help, Version, UsageError };
  Action action = Run;
  QString file;   // absolute; empty: none
  QString error;  // UsageError: what is wrong
};

// From the arguments Qt has left (the program's name first).
StartArguments ParseStartArguments(const QStringList& args);
// Before Qt is started, when the window cannot be shown anyway: the same, Qt's own options
// passed by, so that --help, --version and a bad option are answered without a display.
StartArguments EarlyStartArguments(int argc, char** argv);

QString StartUsage();
QString StartVersion();

// Why no window can be shown here, before Qt tries: no display is named for the platform
// Qt would use. Empty when one is (or another platform is chosen).
QString MissingDisplay(int argc, char** argv);
