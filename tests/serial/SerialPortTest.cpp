// TSerialPort over pseudo-terminals: line setting, sending, receiving and its Counts,
// closing inside the handler, port changes, errors, the delivery bound.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <poll.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <thread>

#include "SerialPortFixture.h"
#include "serial/PortDevice.h"
#include "platform/BoxTexts.h"

namespace {

TEST_F(SerialPortTest, OpenPutsTheLineInto9600RawEightNoneOne) {
  // Start from a line set up quite differently.
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_iflag |= IXON | IXOFF | ICRNL;
  t.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &t), 0);

  EXPECT_FALSE(port.Open());
  port.SetOpen(true);
  EXPECT_TRUE(port.Open());

  ASSERT_EQ(tcgetattr(pty.Master(), &t), 0);
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  port.SetOpen(true);  // already open: nothing
  EXPECT_TRUE(port.Open());
  port.SetOpen(false);
  EXPECT_FALSE(port.Open());
  port.SetOpen(false);  // already closed: nothing
  EXPECT_FALSE(port.Open());
}

TEST_F(SerialPortTest, SentBytesArriveAtTheFarEndInOrder) {
  port.SetOpen(true);
  const QByteArray all = Pattern(256, 256);
  for (char c : all) port.SendByte(static_cast<uint8_t>(c));
  EXPECT_EQ(pty.Read(all.size()), all);
}

TEST_F(SerialPortTest, FullOutputRingRefusesTheByteAndLosesNone) {
  // The far end reads nothing, so the driver fills up and then the 4096-byte ring.
  port.SetOpen(true);
  int accepted = 0;
  bool refused = false;
  while (!refused && accepted < (8 << 20)) {
    try {
      port.SendByte(static_cast<uint8_t>(accepted % 251));
      ++accepted;
    } catch (const EOutputBufferTooSmall& e) {
      refused = true;
      EXPECT_EQ(ErrorBoxText(e), QStringLiteral("Output buffer too small for block."));
    }
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(pty.Read(accepted, 10000), Pattern(accepted));
  EXPECT_TRUE(WaitUntil([&] { return port.OutBuffUsed() == 0; }));
}

// What the far end gets in one read, once something is there.
QByteArray OneRead(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 5000) != 1) return {};
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
}

// A frame handed over at once goes to the line in one write: one piece for the control
// (one segment on a network line), and one wake of the output thread.
class BlockSend : public SerialPortTest, public ::testing::WithParamInterface<int> {};

TEST_P(BlockSend, LeavesInOnePieceInOrder) {
  port.SetOpen(true);
  for (int frame = 0; frame < 30; ++frame) {
    const QByteArray bytes = Pattern(GetParam() + frame, 256).right(GetParam());
    port.SendBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ASSERT_EQ(OneRead(pty.Master()), bytes) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSend, ::testing::Values(8, 16, 64));

// The line holds all output, as a control's XOFF does: nothing leaves the ring meanwhile, so
// what the ring holds stays put until the test looks (a pty's own buffer would make room
// again at its own pace).
class HeldOutput {
 public:
  explicit HeldOutput(const std::string& device)
      : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ < 0 || ::tcflow(fd_, TCOOFF) != 0) ADD_FAILURE() << "cannot hold " << device;
  }
  ~HeldOutput() {
    Release();
    if (fd_ >= 0) ::close(fd_);
  }
  void Release() {
    if (fd_ >= 0) ::tcflow(fd_, TCOON);
  }

 private:
  int fd_;
};

TEST_F(SerialPortTest, ABlockIntoAFullRingQueuesWhatFitsRefusesTheRestAndLosesNone) {
  port.SetOpen(true);
  HeldOutput held(pty.SlavePath());
  constexpr int kBlock = 100;
  int accepted = 0;
  bool refused = false;
  while (!refused && accepted < 8192) {
    const QByteArray block = Pattern(accepted + kBlock).mid(accepted);
    try {
      port.SendBytes(reinterpret_cast<const uint8_t*>(block.constData()), kBlock);
      accepted += kBlock;
    } catch (const EOutputBufferTooSmall&) {
      refused = true;
    }
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(accepted, 4000);
  EXPECT_EQ(port.OutBuffUsed(), 4096u);
  EXPECT_TRUE(pty.Read(1, 100).isEmpty()) << "the line is held";
  // The refused block's head filled the ring; its tail never goes out.
  held.Release();
  EXPECT_EQ(pty.Read(4096, 10000), Pattern(4096));
  EXPECT_TRUE(WaitUntil([&] { return port.OutBuffUsed() == 0; }));
  pollfd more{pty.Master(), POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 200), 0) << "bytes beyond those queued arrived";
}

// Opening waits for queued bytes to leave only where the line's speed or framing changes:
// other flags do not garble bytes on their way.
struct LineChange {
  const char* name;
  std::function<void(termios&)> change;
  bool framing;
};

class OpenDrain : public ::testing::TestWithParam<LineChange> {};

TEST_P(OpenDrain, OnlyForSpeedDataBitsParityOrStopBits) {
  termios from{};
  cfmakeraw(&from);
  from.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&from, B9600);
  cfsetospeed(&from, B9600);
  termios to = from;
  GetParam().change(to);
  EXPECT_EQ(serialdev::FramingChanges(from, to), GetParam().framing);
  EXPECT_EQ(serialdev::FramingChanges(to, from), GetParam().framing);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OpenDrain,
    ::testing::Values(
        LineChange{"Nothing", [](termios&) {}, false},
        LineChange{"EchoAndLineEditing", [](termios& t) { t.c_lflag |= ECHO | ICANON | ISIG; }, false},
        LineChange{"InputTranslation", [](termios& t) { t.c_iflag |= ICRNL | IXON; }, false},
        LineChange{"OutputProcessing", [](termios& t) { t.c_oflag |= OPOST | ONLCR; }, false},
        LineChange{"ModemControl", [](termios& t) { t.c_cflag &= ~CLOCAL; }, false},
        LineChange{"HardwareFlowControl", [](termios& t) { t.c_cflag |= CRTSCTS; }, false},
        LineChange{"OutputSpeed", [](termios& t) { cfsetospeed(&t, B19200); }, true},
        LineChange{"InputSpeed", [](termios& t) { cfsetispeed(&t, B4800); }, true},
        LineChange{"SevenDataBits", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }, true},
        LineChange{"Parity", [](termios& t) { t.c_cflag |= PARENB; }, true},
        LineChange{"TwoStopBits", [](termios& t) { t.c_cflag |= CSTOPB; }, true}),
    [](const ::testing::TestParamInfo<LineChange>& info) { return std::string(info.param.name); });

class ReceiveBurst : public SerialPortTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReceiveBurst, HandlerGetsEveryByteInOrderWithTrueCounts) {
  TakeEverything();
  port.SetOpen(true);
  const QByteArray data = Pattern(GetParam());
  std::thread writer([&] { pty.Write(data); });
  const bool all = WaitUntil([&] { return got.size() >= data.size(); }, 20000);
  writer.join();
  ASSERT_TRUE(all) << got.size() << " of " << data.size();
  EXPECT_EQ(got, data);
  int sum = 0;
  for (int c : counts) {
    EXPECT_GE(c, 1);
    EXPECT_LE(c, 8192);
    sum += c;
  }
  EXPECT_EQ(sum, data.size());
  const size_t notes = counts.size();
  RunEventsFor(150);  // nothing new arrived: no further notification
  EXPECT_EQ(counts.size(), notes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiveBurst, ::testing::Values(1, 300, 20000, 65536));

TEST_F(SerialPortTest, FullReceiveRingHoldsTheRestInTheDriverUntilThereIsRoom) {
  // The handler takes nothing: the ring fills to 8192, the rest waits in the driver.
  port.OnDataAvail = [this](TSerialPort*, uint16_t count) { counts.push_back(count); };
  port.SetOpen(true);
  const QByteArray data = Pattern(12000);
  std::thread writer([&] { pty.Write(data); });
  EXPECT_TRUE(WaitUntil([&] { return port.InBuffUsed() == 8192; }));
  ASSERT_TRUE(WaitUntil([&] { return !counts.empty() && counts.back() == 8192; }));
  for (int c : counts) EXPECT_LE(c, 8192);
  EXPECT_EQ(port.InBuffUsed(), 8192u);
  // Taking bytes outside a notification makes room; the rest then arrives and is offered.
  TakeEverything();
  while (port.InBuffUsed() > 0) got.append(static_cast<char>(port.ReceiveByte()));
  EXPECT_TRUE(WaitUntil([&] { return got.size() >= data.size(); }));
  writer.join();
  EXPECT_EQ(got, data);
  EXPECT_THROW(port.ReceiveByte(), EBufferIsEmpty);
}

// A full ring whose handler takes nothing leaves the rest in the driver; the port must
// not look at those bytes again and again until there is room.
TEST_F(SerialPortTest, FullRingWithAHandlerThatTakesNothingCostsNoCpu) {
  port.OnDataAvail = [this](TSerialPort*, uint16_t count) { counts.push_back(count); };
  port.SetOpen(true);
  std::thread writer([&] { pty.Write(Pattern(12000)); });
  ASSERT_TRUE(WaitUntil([&] { return !counts.empty() && counts.back() == 8192; }));
  writer.join();
  RunEventsFor(200);
  const double before = ProcessCpuSeconds();
  RunEventsFor(1000);
  const double used = ProcessCpuSeconds() - before;
  EXPECT_LT(used, 0.1) << "CPU seconds used in one second with a full ring";
  EXPECT_EQ(counts.back(), 8192);
  EXPECT_EQ(port.InBuffUsed(), 8192u);
}

// New bytes are told apart by how many ever came, not by where the ring's write position
// stands: exactly 8192 new bytes bring that position back to where it was.
TEST_F(SerialPortTest, ExactlyOneRingOfNewBytesIsOfferedToo) {
  const QByteArray data = Pattern(1 + 9000);
  std::thread writer;
  size_t waitingAtTheEnd = 0;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    counts.push_back(count);
    if (counts.size() > 1) {
      for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
      return;
    }
    // Takes the first byte, then keeps the window thread beyond the 3000 ms delivery
    // bound while the rest comes: the dispatcher reads on until the ring is full. When
    // the handler returns, one more byte fits: 8192 new bytes since this notification.
    got.append(static_cast<char>(p->ReceiveByte()));
    writer = std::thread([&] { pty.Write(data.mid(1)); });
    QElapsedTimer clock;
    clock.start();
    while (p->InBuffUsed() < 8191 && clock.elapsed() < 20000)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waitingAtTheEnd = p->InBuffUsed();
  };
  port.SetOpen(true);
  pty.Write(data.left(1));
  const bool all = WaitUntil([&] { return got.size() >= data.size(); }, 20000);
  if (writer.joinable()) writer.join();
  ASSERT_EQ(waitingAtTheEnd, 8191u);
  ASSERT_TRUE(all) << got.size() << " of " << data.size() << " bytes taken";
  EXPECT_EQ(got, data);
  ASSERT_GE(counts.size(), 2u);
  EXPECT_EQ(counts[1], 8192);
}

TEST_F(SerialPortTest, UntakenBytesAreOfferedAgainOnlyAfterNewOnes) {
  port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
    counts.push_back(count);
    const int take = counts.size() == 1 ? 4 : count;
    for (int i = 0; i < take; ++i) got.append(static_cast<char>(p->ReceiveByte()));
  };
  port.SetOpen(true);
  pty.Write("0123456789");
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 1; }));
  EXPECT_EQ(counts[0], 10);
  RunEventsFor(300);  // several dispatcher passes
  EXPECT_EQ(counts.size(), 1u);
  EXPECT_EQ(port.InBuffUsed(), 6u);
  pty.Write("abcde");
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 2; }));
  EXPECT_EQ(counts[1], 11);
  EXPECT_EQ(got, QByteArray("0123456789abcde"));
}

TEST_F(SerialPortTest, BytesALateHandlerLeftWaitForNewOnes) {
  port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
    counts.push_back(count);
    got.append(static_cast<char>(p->ReceiveByte()));  // one byte only
  };
  port.SetOpen(true);
  pty.Write("a");
  // The window runs no events beyond the delivery bound; the dispatcher stops waiting
  // and reads what comes meanwhile, so the handler, when it runs, sees all three.
  std::this_thread::sleep_for(std::chrono::milliseconds(3300));
  pty.Write("bc");
  ASSERT_TRUE(WaitWithoutEvents([&] { return port.InBuffUsed() == 3; }));
  ASSERT_TRUE(WaitUntil([&] { return !counts.empty(); }));
  EXPECT_EQ(counts[0], 3);
  RunEventsFor(300);  // several dispatcher passes
  EXPECT_EQ(counts.size(), 1u);
  EXPECT_EQ(port.InBuffUsed(), 2u);
  pty.Write("d");
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 2; }));
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(got, QByteArray("ab"));
}

TEST_F(SerialPortTest, CountIsWhatWaitsWhenTheHandlerRuns) {
  port.OnDataAvail = [this](TSerialPort*, uint16_t count) { counts.push_back(count); };
  port.SetOpen(true);
  pty.Write("abc");
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 1; }));
  TakeEverything();
  // New bytes: a notification is posted, but the window runs no events for a while and
  // meanwhile the program takes everything itself.
  pty.Write("de");
  ASSERT_TRUE(WaitWithoutEvents([&] { return port.InBuffUsed() == 5; }));  // "abc" untaken, "de" new
  while (port.InBuffUsed() > 0) got.append(static_cast<char>(port.ReceiveByte()));
  RunEventsFor(200);
  EXPECT_EQ(counts, std::vector<int>{3});  // no notification with nothing to take
  EXPECT_EQ(got, QByteArray("abcde"));
  pty.Write("f");
  ASSERT_TRUE(WaitUntil([&] { return counts.size() == 2; }));
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(got, QByteArray("abcdef"));
}

TEST_F(SerialPortTest, OpenFalseInsideTheHandlerClosesAfterItWithoutFurtherNotification) {
  int notes = 0;
  bool openInside = false;
  uint8_t received = 0xff;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t) {
    ++notes;
    p->SetOpen(false);
    p->SetOpen(true);  // a close under way: nothing
    openInside = p->Open();
    p->SendByte('!');  // shutting down: these do nothing
    p->DiscardInput();
    p->DiscardOutput();
    received = p->ReceiveByte();
  };
  port.SetOpen(true);
  pty.Write("abc");
  ASSERT_TRUE(WaitUntil([&] { return notes == 1; }));
  EXPECT_TRUE(openInside);
  EXPECT_EQ(received, 0);
  EXPECT_TRUE(WaitUntil([&] { return !port.Open(); }));
  pty.Write("def");
  RunEventsFor(300);
  EXPECT_EQ(notes, 1);
  EXPECT_TRUE(pty.Read(1, 200).isEmpty());  // the '!' was never sent

  // The port opens again as usual afterwards.
  TakeEverything();
  port.SetOpen(true);
  pty.Write("x");
  EXPECT_TRUE(WaitUntil([&] { return got.endsWith('x'); }));
}

// A command that ends inside the handler closes the port there; the next command may begin
// before the close has finished behind the handler. Its bytes must not be lost.
TEST_F(SerialPortTest, SendAfterAClosingHandlerGoesOutOnTheReopenedPort) {
  int opened = 0, closed = 0;
  port.RegisterUser([&](TSerialPort::PortEvent e) {
    opened += e == TSerialPort::PortEvent::Opened;
    closed += e == TSerialPort::PortEvent::Closed;
  });
  bool sent = false;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    for (int i = 0; i < count; ++i) p->ReceiveByte();
    // Queued before the port's own completion of the close, so it runs first.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          port.DiscardOutput();
          port.SendByte('N');
          sent = true;
        },
        Qt::QueuedConnection);
    p->SetOpen(false);
  };
  port.SetOpen(true);
  pty.Write("r");
  ASSERT_TRUE(WaitUntil([&] { return sent; }));
  EXPECT_EQ(pty.Read(1, 2000), QByteArray("N"));
  EXPECT_TRUE(port.Open());
  RunEventsFor(100);
  EXPECT_TRUE(port.Open());  // the late completion leaves the reopened port alone
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(closed, 1);
}

TEST_F(SerialPortTest, NewComNumberMovesAnOpenPortAndKeepsItsHandler) {
  PtyPort second;
  second.LinkAs(2);
  TakeEverything();
  port.SetOpen(true);
  port.SetComNumber(2);
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(port.ComNumber(), 2);
  port.SendByte('Z');
  EXPECT_EQ(second.Read(1), QByteArray("Z"));
  second.Write("hi");
  EXPECT_TRUE(WaitUntil([&] { return got == "hi"; }));
  // COM1 has been let go: someone else may take it now.
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);

  LinkMissing(3);
  EXPECT_THROW(port.SetComNumber(3), EBadId);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.ComNumber(), 3);
  // Closed: a new number is only stored.
  port.SetComNumber(1);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.ComNumber(), 1);
}

TEST_F(SerialPortTest, SameComNumberLeavesTheOpenPortAlone) {
  int events = 0;
  // Unregistered at the end: the port tells its users when the fixture destroys it.
  const int user = port.RegisterUser([&](TSerialPort::PortEvent) { ++events; });
  port.SetOpen(true);
  events = 0;
  pty.Write("12345");
  ASSERT_TRUE(WaitUntil([&] { return port.InBuffUsed() == 5; }));
  port.SetComNumber(1);
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(events, 0);
  EXPECT_EQ(port.InBuffUsed(), 5u);  // a reopen would have dropped them
  port.UnregisterUser(user);
}

TEST_F(SerialPortTest, MissingDeviceCannotBeOpened) {
  LinkMissing(4);
  port.SetComNumber(4);
  try {
    port.SetOpen(true);
    FAIL() << "opened a missing device";
  } catch (const EBadId& e) {
    EXPECT_EQ(ErrorBoxText(e), QStringLiteral("Specified serial port doesn't exist."));
  }
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.ComNumber(), 4);
}

TEST_F(SerialPortTest, PortHeldByAnotherProcessIsAlreadyOpen) {
  {
    ForeignHolder holder(pty.SlavePath());
    try {
      port.SetOpen(true);
      FAIL() << "opened a port another process holds";
    } catch (const EAlreadyOpen& e) {
      EXPECT_EQ(ErrorBoxText(e), QStringLiteral("Serial port already open."));
    }
    EXPECT_FALSE(port.Open());
  }
  port.SetOpen(true);  // free again
  EXPECT_TRUE(port.Open());
}

TEST_F(SerialPortTest, DeviceThatIsNoSerialPortIsRefused) {
  QFile plain(root.path() + "/plain.txt");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QFile::remove(root.path() + "/dosdevices/com1");
  ASSERT_TRUE(QFile::link(plain.fileName(), root.path() + "/dosdevices/com1"));
  EXPECT_THROW(port.SetOpen(true), EInOutError);
  EXPECT_FALSE(port.Open());
}

struct IoCall {
  const char* name;
  std::function<void(TSerialPort&)> call;
};

class ClosedPortIo : public SerialPortTest, public ::testing::WithParamInterface<IoCall> {};

TEST_P(ClosedPortIo, OpensTheClosedPortFirst) {
  GetParam().call(port);
  EXPECT_TRUE(port.Open());
}

TEST_P(ClosedPortIo, WithoutAutoOpenRaisesNotOpen) {
  port.SetAutoOpen(false);
  EXPECT_THROW(GetParam().call(port), ECommNotOpen);
  EXPECT_FALSE(port.Open());
}

TEST_P(ClosedPortIo, RaisesTheOpenError) {
  LinkMissing(2);
  port.SetComNumber(2);
  EXPECT_THROW(GetParam().call(port), EBadId);
  EXPECT_FALSE(port.Open());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ClosedPortIo,
    ::testing::Values(IoCall{"SendByte", [](TSerialPort& p) { p.SendByte(1); }},
                      IoCall{"DiscardInput", [](TSerialPort& p) { p.DiscardInput(); }},
                      IoCall{"DiscardOutput", [](TSerialPort& p) { p.DiscardOutput(); }}),
    [](const ::testing::TestParamInfo<IoCall>& info) { return std::string(info.param.name); });

TEST_F(SerialPortTest, DiscardInputDropsWaitingBytes) {
  port.SetOpen(true);
  pty.Write("old");
  ASSERT_TRUE(WaitUntil([&] { return port.InBuffUsed() == 3; }));
  port.DiscardInput();
  EXPECT_EQ(port.InBuffUsed(), 0u);
  EXPECT_THROW(port.ReceiveByte(), EBufferIsEmpty);
  TakeEverything();
  pty.Write("new");
  EXPECT_TRUE(WaitUntil([&] { return got == "new"; }));
}

TEST_F(SerialPortTest, SlowHandlerIsNotWaitedForLongerThanTheBoundAndLosesNothing) {
  int notes = 0;
  int nested = 0;
  bool running = false;
  size_t arrivedMeanwhile = 0;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    if (running) ++nested;
    running = true;
    ++notes;
    for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
    if (notes == 1) {
      pty.Write("more");
      // Keeps the window alive (events run) well beyond the 3000 ms bound.
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 3600) RunEventsFor(20);
      arrivedMeanwhile = p->InBuffUsed();
    }
    running = false;
  };
  port.SetOpen(true);
  pty.Write("first");
  ASSERT_TRUE(WaitUntil([&] { return notes >= 2; }, 10000));
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(arrivedMeanwhile, 4u);  // the dispatcher went on reading after the bound
  EXPECT_EQ(got, QByteArray("firstmore"));
}

TEST_F(SerialPortTest, ErrorInTheHandlerIsReportedAndReceivingGoesOn) {
  int notes = 0;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    ++notes;
    for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
    if (notes == 1) p->ReceiveByte();  // nothing left: EBufferIsEmpty
  };
  port.SetOpen(true);
  pty.Write("a");
  ASSERT_TRUE(WaitUntil([&] { return reported.size() == 1; }));
  EXPECT_EQ(reported[0], QStringLiteral("Buffer is empty"));
  reported.clear();
  pty.Write("b");
  EXPECT_TRUE(WaitUntil([&] { return got == "ab"; }));
}

// A program without windows: no chooser is installed, so port number 0 cannot be opened
// and the caller gets the error the port selection dialog's cancel would give.
TEST_F(SerialPortTest, WithoutAChooserPortZeroRaisesNoPortSelected) {
  port.SetComNumber(0);
  try {
    port.SetOpen(true);
    FAIL() << "opened port 0";
  } catch (const ENoPortSelected& e) {
    EXPECT_EQ(ErrorBoxText(e),
              QStringLiteral("The ComNumber property of the serial port has not been set."));
  }
  EXPECT_FALSE(port.Open());
}

}  // namespace
