#pragma once
// The port on COM1 over a pseudo-terminal, for the tests of TSerialPort.
#include <gtest/gtest.h>
#include <time.h>

#include <QStringList>
#include <vector>

#include "serial/SerialPort.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.SetErrorReporter(
        [this](const std::exception& e, int) { reported.push_back(QString::fromUtf8(e.what())); });
    pty.LinkAs(1);
    port.SetComNumber(1);
  }
  void TearDown() override {
    EXPECT_TRUE(reported.isEmpty()) << "unexpected error: " << reported.join("; ").toStdString();
  }

  // A handler that takes every byte offered and keeps the Counts.
  void TakeEverything() {
    port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
      counts.push_back(count);
      for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
    };
  }

  QStringList reported;  // an error nobody expects fails the test
  ScopedDataRoot root;
  PtyPort pty;
  TSerialPort port;
  std::vector<int> counts;
  QByteArray got;
};

inline double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}
