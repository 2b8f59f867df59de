// One QApplication for every test binary (offscreen), so widget tests can create windows.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/LeftBehind.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  CheckNothingIsLeftBehind();
  return RUN_ALL_TESTS();
}
