// One event loop object for every test binary of the core: no display needed.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/LeftBehind.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  CheckNothingIsLeftBehind();
  return RUN_ALL_TESTS();
}
