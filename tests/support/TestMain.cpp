// One QApplication for every test binary (offscreen), so widget tests can create windows.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/LeftBehind.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own settings (the file dialogs' side bar) go to a folder of the run, never to the
  // user's configuration.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  CheckNothingIsLeftBehind();
  return RUN_ALL_TESTS();
}
