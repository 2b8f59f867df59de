// The adapter pulled out and plugged in again (the far end of the pseudo-terminal closed,
// a new one linked as the same COM number): the port closes by itself, costs no CPU
// meanwhile, and opens again once the device is back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "SerialPortFixture.h"
#include "platform/BoxTexts.h"
#include "support/TestRows.h"

namespace {

using Event = TSerialPort::PortEvent;

struct Call : NamedRow {
  std::function<void(TSerialPort&)> call;
};

const Call kOpeningCalls[] = {
    {"Open", [](TSerialPort& p) { p.SetOpen(true); }},
    {"SendByte", [](TSerialPort& p) { p.SendByte('x'); }},
    {"DiscardInput", [](TSerialPort& p) { p.DiscardInput(); }},
    {"DiscardOutput", [](TSerialPort& p) { p.DiscardOutput(); }},
};

// Waits for the port's threads to notice the loss while the window thread runs no events.
bool NoticedWithoutEvents(const TSerialPort& port) {
  return WaitWithoutEvents([&] { return !port.Open(); });
}

class SerialUnplugTest : public SerialPortTest {
 protected:
  void SetUp() override {
    SerialPortTest::SetUp();
    user = port.RegisterUser([this](Event e) { events.push_back(e); });
  }
  // The port tells its users when the fixture destroys it, after this test's end.
  void TearDown() override {
    port.UnregisterUser(user);
    SerialPortTest::TearDown();
  }
  int user = 0;
  std::vector<Event> events;
};

TEST_F(SerialUnplugTest, PortClosesByItselfAndOpensAgainWhenTheAdapterIsBack) {
  TakeEverything();
  port.SetOpen(true);
  pty.Write("before");
  ASSERT_TRUE(WaitUntil([&] { return got == "before"; }));
  events.clear();

  pty.CloseMaster();
  // No call of the program is needed: the port closes and tells its users.
  ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<Event>{Event::Closing, Event::Closed}));
  EXPECT_FALSE(port.Open());

  // While the adapter is missing, every way of opening says so and leaves it closed.
  for (const Call& c : kOpeningCalls) {
    SCOPED_TRACE(c.name);
    try {
      c.call(port);
      FAIL() << "the missing device was opened";
    } catch (const EBadId& e) {
      EXPECT_EQ(ErrorBoxText(e), QStringLiteral("Specified serial port doesn't exist."));
    }
    EXPECT_FALSE(port.Open());
  }

  // Plugged in again (a new device behind the same COM number): bytes flow again.
  PtyPort again;
  again.LinkAs(1);
  port.SetOpen(true);
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(events.back(), Event::Opened);
  port.SendByte('!');
  EXPECT_EQ(again.Read(1), QByteArray("!"));
  again.Write("after");
  EXPECT_TRUE(WaitUntil([&] { return got == "beforeafter"; }));
}

class SerialUnplugCall : public SerialUnplugTest, public testing::WithParamInterface<Call> {};

// The program calls before the window thread has run the port's own close: the call
// itself finds the device gone, closes, and opens anew (here: the device is back).
TEST_P(SerialUnplugCall, RightAfterTheUnplugClosesFirstAndOpensTheDeviceNowThere) {
  const Call& c = GetParam();
  auto plug = std::make_unique<PtyPort>();
  plug->LinkAs(1);
  port.SetOpen(true);
  events.clear();
  plug->CloseMaster();
  ASSERT_TRUE(NoticedWithoutEvents(port));
  EXPECT_TRUE(events.empty());  // the port's own close has not run yet
  plug = std::make_unique<PtyPort>();
  plug->LinkAs(1);
  c.call(port);
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(events, (std::vector<Event>{Event::Closing, Event::Closed, Event::Opened}));
  RunEventsFor(100);  // the port's own notice of the loss finds nothing left to do
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(events.size(), 3u);
  port.SetOpen(false);
}

INSTANTIATE_TEST_SUITE_P(, SerialUnplugCall, testing::ValuesIn(kOpeningCalls), RowName());

TEST_F(SerialUnplugTest, VanishedDeviceCostsNoCpuBeforeThePortCloses) {
  TakeEverything();
  port.SetOpen(true);
  pty.Write("last");
  ASSERT_TRUE(WaitUntil([&] { return got == "last"; }));
  pty.CloseMaster();
  // The window thread is busy elsewhere: the port is not closed yet, and its threads
  // must not spin on the dead device meanwhile.
  ASSERT_TRUE(NoticedWithoutEvents(port));
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const double used = ProcessCpuSeconds() - before;
  EXPECT_LT(used, 0.3) << "CPU seconds used in one idle second after the hang-up";
  ASSERT_TRUE(WaitUntil([&] { return !events.empty() && events.back() == Event::Closed; }));
  EXPECT_FALSE(port.Open());
  EXPECT_THROW(port.SetOpen(true), EBadId);  // the device node went with it
}

// Inside a handler the port cannot close under the running code: a send there raises
// the loss, and the port closes once the handler is done.
TEST_F(SerialUnplugTest, SendInsideAHandlerAfterTheUnplugRaisesTheLoss) {
  QString raised;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    for (int i = 0; i < count; ++i) p->ReceiveByte();
    pty.CloseMaster();
    // The first bytes still go into the ring; the failed write behind them tells the loss.
    for (int i = 0; i < 100 && raised.isEmpty(); ++i) {
      try {
        p->SendByte('?');
      } catch (const EInOutError& e) {
        raised = QString::fromUtf8(e.what());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  port.SetOpen(true);
  events.clear();
  pty.Write("a");
  ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
  EXPECT_TRUE(raised.contains(QStringLiteral("has gone away"))) << raised.toStdString();
  EXPECT_EQ(events, (std::vector<Event>{Event::Closing, Event::Closed}));
  EXPECT_FALSE(port.Open());
}

}  // namespace
