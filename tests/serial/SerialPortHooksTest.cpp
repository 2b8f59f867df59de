// What a port asks of whoever set it up: each port its own chooser and error reporter, so
// that two ports of one process answer to two different places.
#include <gtest/gtest.h>

#include <QStringList>
#include <exception>

#include "serial/SerialPort.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

struct Owner {
  TSerialPort port;
  QStringList reported;
  int asked = 0;
};

TEST(SerialPortHooks, TwoPortsAskAndReportEachToItsOwner) {
  ScopedDataRoot root;
  PtyPort line1, line2;
  line1.LinkAs(1);
  line2.LinkAs(2);
  Owner first, second;
  int number = 0;
  for (Owner* owner : {&first, &second}) {
    const int chosen = ++number;
    owner->port.SetPortChooser([owner, chosen] {
      ++owner->asked;
      return chosen;
    });
    owner->port.SetErrorReporter([owner](const std::exception& e, int com) {
      owner->reported << QStringLiteral("COM%1: %2").arg(com).arg(QString::fromUtf8(e.what()));
    });
    owner->port.OnDataAvail = [](TSerialPort* p, uint16_t count) {
      for (int i = 0; i <= count; ++i) p->ReceiveByte();  // one more than waits
    };
    owner->port.SetOpen(true);
  }
  EXPECT_EQ(first.asked, 1);
  EXPECT_EQ(second.asked, 1);
  EXPECT_EQ(first.port.ComNumber(), 1);
  EXPECT_EQ(second.port.ComNumber(), 2);

  line1.Write("a");
  ASSERT_TRUE(WaitUntil([&] { return !first.reported.isEmpty(); }));
  line2.Write("b");
  ASSERT_TRUE(WaitUntil([&] { return !second.reported.isEmpty(); }));
  EXPECT_EQ(first.reported, QStringList{QStringLiteral("COM1: Buffer is empty")});
  EXPECT_EQ(second.reported, QStringList{QStringLiteral("COM2: Buffer is empty")});
}

}  // namespace
