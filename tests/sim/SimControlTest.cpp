#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "PtyLine.h"
#include "platform/DataRoot.h"
#include "sim/SimControl.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "support/TestRows.h"

namespace {

// A control of one dialect on COM1 under a fresh data root, and the line to it.
struct SimFixture {
  explicit SimFixture(int dialect, SimBehaviour b = {}) {
    b.dialect = dialect;
    sim = std::make_unique<SimControl>(b);
    QString error;
    started = sim->start(1, &error);
    EXPECT_TRUE(started) << error.toStdString();
    line = std::make_unique<PtyLine>(platform::PortDevicePath(1));
    EXPECT_TRUE(line->isOpen());
  }
  ScopedDataRoot root;
  std::unique_ptr<SimControl> sim;
  std::unique_ptr<PtyLine> line;
  bool started = false;
};

struct ExchangeCase : NamedRow {
  int dialect;
  uint16_t held;  // value of parameter 100
  const char* request;
  const char* reply;
};

const ExchangeCase kExchanges[] = {
      {"dialect 0 reads 25", 0, 25, "01 F0 02 50 31 30 30 05", "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
      {"dialect 1 reads 25", 1, 25, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA"},
      {"dialect 2 reads 25 in two digits", 2, 25, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA"},
      {"dialect 2 reads 1500 in three digits", 2, 1500, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90"},
      {"dialect 2 reads 7 in one digit", 2, 7, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 37 03 95"},
      {"dialect 2 reads 0 in one digit", 2, 0, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 30 03 92"},
      {"dialect 2 reads 65535 in four digits", 2, 65535, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 46 46 46 46 03 A2"},
      {"dialect 1 reads 0", 1, 0, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 30 30 03 A2"},
      {"dialect 0 write 25", 0, 3, "01 F0 02 50 31 30 30 3D 31 39 03 A5", "F0 06"},
      {"dialect 1 write 25", 1, 3, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5", "01 FF 02 24 46 46 31 30 30 03 EB"},
      {"dialect 2 write 1500", 2, 3, "01 F0 02 50 46 46 31 30 30 3D 30 35 44 43 03 AF", "01 FF 02 24 46 46 31 30 30 03 EB"},
};

class SimControlExchange : public testing::TestWithParam<ExchangeCase> {};

TEST_P(SimControlExchange, AnswersInItsDialect) {
  const ExchangeCase& c = GetParam();
  SimFixture f(c.dialect);
  f.sim->setValue("100", c.held);
  const QByteArray reply = Hex(c.reply);
  EXPECT_EQ(HexText(f.line->exchange(Hex(c.request), reply.size())), HexText(reply));
}

INSTANTIATE_TEST_SUITE_P(, SimControlExchange, testing::ValuesIn(kExchanges), RowName());

struct WriteRow : NamedRow {
  int dialect;
  const char* write;
  uint16_t stored;
  const char* read;
  const char* reply;
};

const WriteRow kWrites[] = {
      {"Dialect0", 0, "01 F0 02 50 31 30 30 3D 31 39 03 A5", 25, "01 F0 02 50 31 30 30 05", "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
      {"Dialect1", 1, "01 F0 02 50 46 46 31 30 30 3D 46 46 03 AD", 255, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 46 46 03 A2"},
      {"Dialect2", 2, "01 F0 02 50 46 46 31 30 30 3D 30 35 44 43 03 AF", 1500, "01 F0 02 50 46 46 31 30 30 05", "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90"},
};

class SimControlWrite : public testing::TestWithParam<WriteRow> {};

TEST_P(SimControlWrite, ChangesTheMemory) {
  const WriteRow& c = GetParam();
  SimFixture f(c.dialect);
  f.sim->setValue("100", 1);
  f.line->exchange(Hex(c.write), c.dialect == 0 ? 2 : 11);  // the whole acceptance
  EXPECT_EQ(f.sim->value("100"), c.stored);
  const QByteArray reply = Hex(c.reply);
  EXPECT_EQ(HexText(f.line->exchange(Hex(c.read), reply.size())), HexText(reply));
}

INSTANTIATE_TEST_SUITE_P(, SimControlWrite, testing::ValuesIn(kWrites), RowName());

// A control answers only its own dialect, so that the program's detection is exercised.
struct ForeignRow : NamedRow {
  int dialect;
  const char* request;
};

const ForeignRow kForeign[] = {
      {"Dialect0HearsADialect12Read", 0, "01 F0 02 50 46 46 31 30 30 05"},
      {"Dialect0HearsADialect1Write", 0, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5"},
      {"Dialect1HearsADialect0Read", 1, "01 F0 02 50 31 30 30 05"},
      {"Dialect1HearsADialect2Write", 1, "01 F0 02 50 46 46 31 30 30 3D 30 35 44 43 03 AF"},
      {"Dialect2HearsADialect0Write", 2, "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
      {"Dialect2HearsADialect1Write", 2, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5"},
};

class SimControlForeignDialect : public testing::TestWithParam<ForeignRow> {};

TEST_P(SimControlForeignDialect, IsSilent) {
  const ForeignRow& c = GetParam();
  SimFixture f(c.dialect);
  f.sim->setValue("100", 25);
  f.line->send(Hex(c.request));
  EXPECT_TRUE(f.line->listen(300).isEmpty());
  EXPECT_EQ(f.sim->value("100"), 25);
  EXPECT_EQ(f.sim->receivedFrames().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(, SimControlForeignDialect, testing::ValuesIn(kForeign), RowName());

struct UnheldRow : NamedRow {
  int dialect;
  const char* request;
  const char* reply;
};

const UnheldRow kUnheld[] = {
      {"Dialect0Read", 0, "01 F0 02 50 31 30 31 05", "F0 15"},
      {"Dialect0Write", 0, "01 F0 02 50 31 30 31 3D 31 39 03 A4", "F0 15"},
      {"Dialect1Read", 1, "01 F0 02 50 46 46 31 30 31 05", "01 FF 02 25 46 46 30 30 30 31 03 DA"},
      {"Dialect2Read", 2, "01 F0 02 50 46 46 31 30 31 05", "01 FF 02 25 46 46 30 30 30 31 03 DA"},
      {"Dialect2Heading", 2, "01 F0 02 50 46 46 2E 20 20 05", "01 FF 02 25 46 46 30 30 30 31 03 DA"},
};

class SimControlUnheldNumber : public testing::TestWithParam<UnheldRow> {};

TEST_P(SimControlUnheldNumber, IsRefused) {
  const UnheldRow& c = GetParam();
  SimFixture f(c.dialect);
  f.sim->setValue("100", 25);
  const QByteArray reply = Hex(c.reply);
  EXPECT_EQ(HexText(f.line->exchange(Hex(c.request), reply.size())), HexText(reply));
  EXPECT_EQ(f.sim->heldCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(, SimControlUnheldNumber, testing::ValuesIn(kUnheld), RowName());

TEST(SimControl, SkipsNoiseAndBrokenFrames) {
  SimFixture f(0);
  f.sim->setValue("100", 25);
  const QByteArray answer = Hex("01 F0 02 50 31 30 30 3D 31 39 03 A5");
  // Noise before a frame, and a second frame in the same write.
  f.line->send(Hex("00 FF 30 01 01 F0 02 50 31 30 30 05 01 F0 02 50 31 30 30 05"));
  EXPECT_EQ(HexText(f.line->receive(24, 2000)), HexText(answer + answer));
  // A write with a wrong checksum is not taken and not answered.
  f.line->send(Hex("01 F0 02 50 31 30 30 3D 33 39 03 A5"));
  EXPECT_TRUE(f.line->listen(300).isEmpty());
  EXPECT_EQ(f.sim->value("100"), 25);
  // A frame broken off is dropped after a pause; the next one is answered.
  f.line->send(Hex("01 F0 02 50 31 30"));
  EXPECT_TRUE(f.line->listen(400).isEmpty());
  EXPECT_EQ(HexText(f.line->exchange(Hex("01 F0 02 50 31 30 30 05"), 12)), HexText(answer));
  // A frame broken off and followed at once by a whole one: the whole one counts.
  f.line->send(Hex("01 F0 02 50 31 01 F0 02 50 31 30 30 05"));
  EXPECT_EQ(HexText(f.line->receive(12, 2000)), HexText(answer));
}

TEST(SimControl, LinksItsDeviceAndRemovesTheLink) {
  ScopedDataRoot root;
  SimControl sim;
  QString error;
  ASSERT_TRUE(sim.start(3, &error)) << error.toStdString();
  const QString link = platform::PortLinkPath(3);
  EXPECT_EQ(sim.linkPath(), link);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.devicePath());
  EXPECT_TRUE(sim.devicePath().startsWith("/dev/pts/"));

  // A second control does not take over a link whose device is alive ...
  SimControl second;
  EXPECT_FALSE(second.start(3, &error));
  EXPECT_TRUE(error.contains(sim.devicePath())) << error.toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.devicePath());
  // ... unless told to; the first one then leaves the new link alone when it stops.
  ASSERT_TRUE(second.start(3, &error, true)) << error.toStdString();
  sim.stop();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), second.devicePath());
  second.stop();
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimControl, ReplacesALeftoverLink) {
  // Left by a control that is gone: the link names a pseudo-terminal that was freed. The new
  // control is mostly given that name again and takes the link; another process may have
  // taken the name meanwhile, and then its line is alive and not the control's to take (or
  // gone again, and the link is dead).
  ScopedDataRoot root;
  QString freed;
  {
    PtyPort gone;
    freed = QString::fromStdString(gone.SlavePath());
  }
  const QString link = platform::PortLinkPath(1);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
  ASSERT_TRUE(QFile::link(freed, link));
  SimControl sim;
  QString error;
  if (sim.start(1, &error)) {
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.devicePath());
    sim.stop();
  } else {
    EXPECT_NE(sim.devicePath(), freed);
    EXPECT_EQ(error, link + " already names " + freed + "; stop what uses it or replace it");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), freed);
  }
  // Dead for certain.
  QFile::remove(link);
  ASSERT_TRUE(QFile::link("/dev/pts/no-such-device", link));
  ASSERT_TRUE(sim.start(1, &error)) << error.toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.devicePath());
}

TEST(SimControl, KeepsAFileItDidNotMake) {
  ScopedDataRoot root;
  QDir().mkpath(root.path() + "/dosdevices");
  const QString link = platform::PortLinkPath(1);
  ASSERT_TRUE(QFile::link("/dev/null", link));  // stands for a real adapter
  SimControl sim;
  QString error;
  EXPECT_FALSE(sim.start(1, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/null");
}

const QByteArray kHeldFile =
    "   .  SPEEDS;     ;     ;     \r\n"
    "   100 MAXIMUM SPEED; 9900;  200; 4500\r\n"
    "   101 SOFT START;   ON;  OFF;   ON\r\n"
    "   102 STITCHES;  255;    0;   12\r\n"
    "   103 TRIMMER DELAY; #111;    0;  300\r\n"
    "QM52 TEST\r\n"
    "#\r\n#end\r\n";

struct HeldRow : NamedRow {
  int dialect;
  uint16_t v100, v101, v102, v103;
};

class SimControlFills : public testing::TestWithParam<HeldRow> {};

TEST_P(SimControlFills, ItsMemoryFromAParameterFile) {
  const HeldRow& c = GetParam();
  SimBehaviour b;
  b.dialect = c.dialect;
  SimControl sim(b);
  QString error;
  ASSERT_TRUE(sim.loadParamFileBytes(kHeldFile, &error)) << error.toStdString();
  EXPECT_EQ(sim.heldCount(), 4);
  EXPECT_EQ(sim.value("100"), c.v100);
  EXPECT_EQ(sim.value("101"), c.v101);
  EXPECT_EQ(sim.value("102"), c.v102);
  EXPECT_EQ(sim.value("103"), c.v103);
  EXPECT_FALSE(sim.value(".  ").has_value());
}

INSTANTIATE_TEST_SUITE_P(, SimControlFills,
                         testing::Values(HeldRow{"Dialect0", 0, 45, 1, 12, 3}, HeldRow{"Dialect1", 1, 45, 1, 12, 3},
                                         HeldRow{"Dialect2", 2, 4500, 1, 12, 300}),
                         RowName());

// What COM1 named before a control replaced it comes back when the control stops: the
// user's adapter, present or unplugged, and another program's line while it is there.
struct ReplacedLinkRow : NamedRow {
  std::function<QString(PtyPort&)> before;  // the link's target; empty: no link
  bool replace;
  bool putBack;
};

class SimControlReplacedLink : public testing::TestWithParam<ReplacedLinkRow> {};

TEST_P(SimControlReplacedLink, ComesBackWhenItStops) {
  const ReplacedLinkRow& c = GetParam();
  ScopedDataRoot root;
  PtyPort other;
  const QString link = platform::PortLinkPath(1);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
  const QString before = c.before(other);
  if (!before.isEmpty()) { ASSERT_TRUE(QFile::link(before, link)); }
  SimControl sim;
  QString error;
  ASSERT_TRUE(sim.start(1, &error, c.replace)) << error.toStdString();
  EXPECT_EQ(QFile::symLinkTarget(link), sim.devicePath());
  sim.stop();
  EXPECT_EQ(QFileInfo(link).isSymLink(), c.putBack);
  if (c.putBack) { EXPECT_EQ(QFileInfo(link).symLinkTarget(), before); }
  EXPECT_FALSE(QFileInfo::exists(link + ".sim-new"));
}

INSTANTIATE_TEST_SUITE_P(
    , SimControlReplacedLink,
    testing::Values(
        ReplacedLinkRow{{"AnAdapter"}, [](PtyPort&) { return QString("/dev/null"); }, true, true},
        ReplacedLinkRow{{"AnUnpluggedAdapter"},
                        [](PtyPort&) { return QString("/nonexistent/serial/by-id/usb-X-if00-port0"); }, false, true},
        ReplacedLinkRow{{"AnotherProgramsLine"},
                        [](PtyPort& other) { return QString::fromStdString(other.SlavePath()); }, true, true},
        ReplacedLinkRow{{"ALeftoverOfAKilledControl"}, [](PtyPort&) { return QString("/dev/pts/no-such-device"); },
                        false, false},
        ReplacedLinkRow{{"NoLinkAtAll"}, [](PtyPort&) { return QString(); }, false, false}),
    RowName());

// A control that replaced the user's adapter link is killed (SIGKILL: it cannot put the
// link back): the copy beside the link keeps it, and the next control puts it back.
TEST(SimControl, AKilledControlsReplacedLinkComesBackWithTheNextOne) {
  ScopedDataRoot root;
  const QString link = platform::PortLinkPath(1);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
  ASSERT_TRUE(QFile::link("/dev/serial/by-id/usb-X-if00-port0", link));
  {
    SimControl killed;
    QString error;
    ASSERT_TRUE(killed.start(1, &error, true)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link + ".saved").symLinkTarget(), "/dev/serial/by-id/usb-X-if00-port0");
    // As a kill leaves it: the link names a pseudo-terminal that is gone.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link("/dev/pts/no-such-device", link));
  }
  ASSERT_TRUE(QFile::remove(link));
  ASSERT_TRUE(QFile::link("/dev/pts/no-such-device", link));
  SimControl next;
  QString error;
  ASSERT_TRUE(next.start(1, &error)) << error.toStdString();
  next.stop();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/serial/by-id/usb-X-if00-port0");
  EXPECT_FALSE(QFileInfo(link + ".saved").isSymLink()) << "the copy has served";
}

TEST(SimControl, NeverReplacesAFileThatIsNoLink) {
  ScopedDataRoot root;
  const QString link = platform::PortLinkPath(1);
  ASSERT_TRUE(PutFile(link, "mine"));
  SimControl sim;
  QString error;
  EXPECT_FALSE(sim.start(1, &error, true));
  EXPECT_TRUE(error.contains("no link")) << error.toStdString();
  EXPECT_EQ(FileBytes(link), QByteArray("mine"));
}

TEST(SimControl, AFileItCannotReadIsNamed) {
  SimControl sim;
  QString error;
  EXPECT_FALSE(sim.loadParamFileBytes("no marker\r\n", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(sim.loadParamFile("/no/such/file.par", &error));
  EXPECT_TRUE(error.contains("/no/such/file.par"));
}

}  // namespace
