// Ports that share one notifier: each port's notifications reach its own handler, and a
// port that goes away leaves nothing behind that could still run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <memory>

#include "serial/PortNotifier.h"
#include "serial/SerialPort.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

TEST(PortNotifier, EachSharingPortGetsItsOwnBytes) {
  ScopedDataRoot root;
  PortNotifier notifier;
  std::array<PtyPort, 3> lines;
  std::array<QByteArray, 3> got;
  std::array<std::unique_ptr<TSerialPort>, 3> ports;
  for (int i = 0; i < 3; ++i) {
    lines[i].LinkAs(i + 1);
    ports[i] = std::make_unique<TSerialPort>(nullptr, &notifier);
    ports[i]->SetComNumber(uint16_t(i + 1));
    ports[i]->OnDataAvail = [&got, i](TSerialPort* p, uint16_t count) {
      for (int k = 0; k < count; ++k) got[i].append(char(p->ReceiveByte()));
    };
    ports[i]->SetOpen(true);
  }
  // All at once, so that notifications of several ports wait together.
  for (int round = 0; round < 20; ++round)
    for (int i = 0; i < 3; ++i) lines[i].Write(QByteArray(1, char('a' + i)));
  ASSERT_TRUE(WaitUntil([&] { return got[0].size() + got[1].size() + got[2].size() == 60; }));
  EXPECT_EQ(got[0], QByteArray(20, 'a'));
  EXPECT_EQ(got[1], QByteArray(20, 'b'));
  EXPECT_EQ(got[2], QByteArray(20, 'c'));
}

// As a dispatcher would post it just before its port is destroyed.
TEST(PortNotifier, APortThatGoesTakesItsWaitingNotificationWithIt) {
  PortNotifier notifier;
  TSerialPort stays(nullptr, &notifier);
  auto goes = std::make_unique<TSerialPort>(nullptr, &notifier);
  notifier.Post(goes.get());
  notifier.Post(&stays);
  EXPECT_EQ(notifier.Waiting(), 2u);
  goes.reset();
  EXPECT_EQ(notifier.Waiting(), 1u);
  // What is left is a stale notification of a closed port: taken, and nothing runs.
  ASSERT_TRUE(WaitUntil([&] { return notifier.Waiting() == 0; }));
}

}  // namespace
