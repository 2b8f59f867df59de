// The RX and TX activity lights and their controller on a real port.
#include <gtest/gtest.h>

#include <QImage>

#include "support/PtyPort.h"
#include "serial/ui/LightController.h"
#include "serial/ui/StatusLight.h"
#include "serial/ui/WindowHooks.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

namespace {

// The colours the status light paints, checked pixel by pixel in the last test.
const QColor kRed(255, 0, 0), kGreen(0, 128, 0), kWhite(255, 255, 255), kGrey(128, 128, 128);

// Links a pseudo-terminal as port 1, installs the window hooks, gives the port the program's own
// receive handler and only then hands the port to the controller, which has its two lights and off
// timeouts of 0.
class LightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.LinkAs(1);
    InstallSerialWindowHooks(port);
    port.SetComNumber(1);
    // The program's own handler, which the controller must keep calling.
    port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
      // Records whether RX was already lit when the program's handler ran, which shows that the
      // controller lights it before passing the bytes on.
      rxLitInHandler = rx.Lit();
      for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
    };
    controller.Lights.RXDLight = &rx;
    controller.Lights.TXDLight = &tx;
    controller.RXDOffTimeout = 0;
    controller.TXDOffTimeout = 0;
    // The port is assigned last, after the program's handler is in place and the lights are set.
    controller.SetPort(&port);
  }

  // Declared first, it is constructed before and destroyed after every other member, so it covers
  // the whole life of the port and the controller.
  DialogScript noUnexpectedBox;  // an error box nobody expects fails the test
  ScopedDataRoot root;
  PtyPort pty;
  TSerialPort port;
  TStatusLight rx, tx;
  TLightController controller;
  QByteArray got;
  bool rxLitInHandler = false;
};

TEST_F(LightsTest, RxLightsOnReceivedBytesAndGoesGreenAgain) {
  port.SetOpen(true);
  controller.SetWatching(true);
  EXPECT_FALSE(rx.Lit());
  pty.Write("r");
  ASSERT_TRUE(WaitUntil([&] { return got == "r"; }));
  EXPECT_TRUE(rxLitInHandler);
  EXPECT_TRUE(WaitUntil([&] { return !rx.Lit(); }, 2000));
  EXPECT_FALSE(tx.Lit());
}

TEST_F(LightsTest, TxLightsOnSentBytesAndGoesGreenAgain) {
  bool txLitSeen = false;
  // The trigger status hook samples the TX light while the send is being signalled.
  port.OnTriggerStatus = [&](TSerialPort*, int) { txLitSeen = tx.Lit(); };
  port.SetOpen(true);
  controller.SetWatching(true);
  // Two rounds check that the light comes on again after it has gone out.
  for (int round = 0; round < 2; ++round) {
    txLitSeen = false;
    port.SendByte('t');
    EXPECT_TRUE(WaitUntil([&] { return txLitSeen; }, 2000)) << "round " << round;
    EXPECT_EQ(pty.Read(1), QByteArray("t"));
    EXPECT_TRUE(WaitUntil([&] { return !tx.Lit(); }, 2000)) << "round " << round;
  }
}

TEST_F(LightsTest, ClosingTurnsBothGreenAtOnceAndReopeningResumes) {
  controller.RXDOffTimeout = 200;  // stays lit for 11 s unless the port closes
  controller.TXDOffTimeout = 200;
  port.SetOpen(true);
  controller.SetWatching(true);
  pty.Write("x");
  port.SendByte('y');
  ASSERT_TRUE(WaitUntil([&] { return rx.Lit() && tx.Lit(); }));
  port.SetOpen(false);
  EXPECT_FALSE(rx.Lit());
  EXPECT_FALSE(tx.Lit());
  // After a close the controller waits for the port, and reopening resumes watching.
  EXPECT_TRUE(controller.Pending());
  port.SetOpen(true);
  EXPECT_FALSE(controller.Pending());
  pty.Write("z");
  EXPECT_TRUE(WaitUntil([&] { return got.endsWith('z') && rxLitInHandler; }));
}

TEST_F(LightsTest, WatchingAClosedPortWaitsForItToOpen) {
  controller.SetWatching(true);
  EXPECT_TRUE(controller.Pending());
  EXPECT_FALSE(rx.Lit());
  port.SendByte('a');  // opens the port (AutoOpen): watching starts
  EXPECT_FALSE(controller.Pending());
  pty.Write("b");
  EXPECT_TRUE(WaitUntil([&] { return got == "b"; }));
  EXPECT_TRUE(rxLitInHandler);
}

TEST_F(LightsTest, ClosingInsideTheHandlerGivesTheProgramItsHandlerBack) {
  int programCalls = 0;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    ++programCalls;
    for (int i = 0; i < count; ++i) p->ReceiveByte();
    // Closing inside the handler ends the watch, and the controller returns the port's handler to
    // the program.
    p->SetOpen(false);
  };
  port.SetOpen(true);
  controller.SetWatching(true);
  pty.Write("end");
  ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }));
  EXPECT_EQ(programCalls, 1);
  EXPECT_FALSE(rx.Lit());
  // Calling the port's handler now reaches the program directly: nothing is lit.
  port.OnDataAvail(&port, 0);
  EXPECT_EQ(programCalls, 2);
  EXPECT_FALSE(rx.Lit());
}

// Watching without an assigned port raises EPortNotAssigned.
TEST(LightControllerAlone, WatchingWithoutAPortIsRefused) {
  TLightController controller;
  try {
    controller.SetWatching(true);
    FAIL() << "watched without a port";
  } catch (const EPortNotAssigned& e) {
    EXPECT_STREQ(e.what(), "ComPort component not assigned");
  }
}

TEST(StatusLight, PaintsItsColourWithWhiteAndGreyEdges) {
  TStatusLight light;
  // At 10 by 134 the centre pixel shows the state colour, the top row and left column are white,
  // and the right column (x 9) and bottom row (y 133) are grey.
  light.resize(10, 134);
  EXPECT_FALSE(light.Lit());
  for (bool lit : {false, true}) {
    light.SetLit(lit);
    const QImage img = light.grab().toImage();
    ASSERT_EQ(img.size(), QSize(10, 134));
    EXPECT_EQ(QColor(img.pixel(5, 60)), lit ? kRed : kGreen);
    EXPECT_EQ(QColor(img.pixel(0, 0)), kWhite);
    EXPECT_EQ(QColor(img.pixel(5, 0)), kWhite);
    EXPECT_EQ(QColor(img.pixel(0, 60)), kWhite);
    EXPECT_EQ(QColor(img.pixel(9, 60)), kGrey);
    EXPECT_EQ(QColor(img.pixel(5, 133)), kGrey);
  }
}

}  // namespace
