// Commands that did not finish, run by parlix-cli against parlix-sim, and the machine's
// history afterwards: a point holds only what the control gave or took. A machine with no
// point yet gets none from such a command (said once on a terminal); one with a point keeps
// its earlier values for the rows the control did not give or take.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>

#include "CliFleetFixture.h"
#include "support/TestRows.h"

namespace {

const QString kNoFirstPoint = "has no point yet";

class CliUnfinishedPoint : public CliFleet {
 protected:
  void SetUp() override {
    CliFleet::SetUp();
    UseGit();
  }

  // Neither the history commands nor git know a machine M1.
  void ExpectNoPointOfM1() {
    const CliResult list = Cli({"history"});
    EXPECT_FALSE(list.out.contains("M1")) << list.out.toStdString();
    const CliResult points = Cli({"history", "M1"});
    EXPECT_NE(points.exit, 0) << points.out.toStdString();
    EXPECT_EQ(points.out, "");
    EXPECT_NE(Git({"cat-file", "-e", "HEAD:M1.par"}).exit, 0);
  }

  // M1's newest point as `history show` writes it: "NUM=VALUE" of each row.
  QStringList NewestPointOfM1() {
    const QString id = Cli({"history", "M1"}).out.section(' ', 0, 0);
    const QString out = root.path() + "/shown.par";
    const CliResult show = Cli({"history", "show", "M1", id, out});
    EXPECT_EQ(show.exit, 0) << show.err.toStdString();
    return ValuesIn(out);
  }

  // The command's words with FILE after the first; "OUT" stands for a file of the data root.
  QStringList Command(const QStringList& words, const QString& file) {
    QStringList args{words.first(), file};
    for (const QString& w : words.mid(1)) args << (w == "OUT" ? root.path() + "/out.par" : w);
    return args;
  }

  // The values `history log M1 NUM` lists, oldest first.
  QStringList LoggedValues(const QString& num) {
    QStringList values;
    for (const QString& line : Cli({"history", "log", "M1", num}).out.split('\n', Qt::SkipEmptyParts))
      values.prepend(line.section(' ', -1));
    return values;
  }
};

struct FirstRow : NamedRow {
  QStringList sim;      // the control's options besides --dialect 2; it holds 102 = 240
  QStringList command;  // FILE follows the first word
};

class CliUnfinishedFirst : public CliUnfinishedPoint, public testing::WithParamInterface<FirstRow> {};

// A machine's first command that did not give or take every row: no point, said once.
TEST_P(CliUnfinishedFirst, MakesNoPoint) {
  const FirstRow& c = GetParam();
  StartControl(1, SmallSet("  240"), QStringList{"--dialect", "2"} + c.sim);
  ErrTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  const CliResult r =
      Cli(QStringList{"--machine", "M1"} + Command(c.command, file), 60000, terminal.InChild());
  EXPECT_NE(r.exit, 0);
  const QString said = terminal.Said();
  EXPECT_EQ(said.count(kNoFirstPoint), 1) << said.toStdString();
  ExpectNoPointOfM1();
}

INSTANTIATE_TEST_SUITE_P(
    , CliUnfinishedFirst,
    testing::Values(FirstRow{{"ReadAllRowNotAnswered"}, {"--silent-for", "102"}, {"read-all", "OUT"}},
                    FirstRow{{"ReadAllRowRefused"}, {"--refuse", "102:3"}, {"read-all", "OUT"}},
                    FirstRow{{"WriteAllRowRefused"}, {"--refuse", "103:3"}, {"write-all"}},
                    FirstRow{{"WriteAllRowNotAnswered"}, {"--silent-for", "103"}, {"write-all"}},
                    FirstRow{{"ApplyCompareRowRefused"}, {"--refuse", "101:3"}, {"apply"}}),
    RowName());

struct SignalRow : NamedRow {
  int signal;
  QStringList command;  // FILE follows the first word
};

class CliSignalledFirst : public CliUnfinishedPoint, public testing::WithParamInterface<SignalRow> {};

// Ctrl-C or SIGTERM in the machine's first read-all or write-all: exit 130, no point.
TEST_P(CliSignalledFirst, MakesNoPoint) {
  const SignalRow& c = GetParam();
  // 113 rows answered after 200 ms each: far longer than the test waits before the signal.
  const int control = StartControl(1, FileBytes(PARLIX_DEMO_FILE), {"--dialect", "1", "--delay", "200", "--trace"});
  ErrTerminal terminal;
  ASSERT_TRUE(terminal.Ok());
  const QStringList args = QStringList{"--machine", "M1"} + Command(c.command, PARLIX_DEMO_FILE);
  QProcess p;
  ASSERT_TRUE(StartCli(p, args, terminal.InChild()));
  WaitForReplies(control, 3);
  terminal.Said();
  ASSERT_TRUE(Signal(p, c.signal));
  QElapsedTimer clock;
  clock.start();
  while (!p.waitForFinished(50) && clock.elapsed() < 10000) terminal.Said();
  ASSERT_EQ(p.state(), QProcess::NotRunning);
  EXPECT_EQ(p.exitCode(), 130);
  const QString said = terminal.Said();
  EXPECT_EQ(said.count(kNoFirstPoint), 1) << said.toStdString();
  ExpectNoPointOfM1();
}

INSTANTIATE_TEST_SUITE_P(, CliSignalledFirst,
                         testing::Values(SignalRow{{"ReadAllCtrlC"}, SIGINT, {"read-all", "OUT"}},
                                         SignalRow{{"ReadAllSigterm"}, SIGTERM, {"read-all", "OUT"}},
                                         SignalRow{{"WriteAllCtrlC"}, SIGINT, {"write-all"}},
                                         SignalRow{{"WriteAllSigterm"}, SIGTERM, {"write-all"}}),
                         RowName());

// The PC's set beside the control's: 100 = 30, 102 = 250, 104 = 1800.
QByteArray PcSet() {
  return SmallSet("  250").replace(";   25\r\n", ";   30\r\n").replace("; 2500\r\n", "; 1800\r\n");
}

struct LaterRow : NamedRow {
  QStringList sim;      // the second control's options besides --dialect 2 --trace
  QStringList command;  // the PC's set follows the first word
  QStringList point;    // M1's newest point
  QStringList stored;   // what the control took as stored, in order
  QStringList logOf102; // history log M1 102, oldest first
};

// The second control: as the first, but 100 = 31, 101 = 8, 102 = 245.
const QByteArray kChanged = SmallSet("  245").replace(";   25\r\n", ";   31\r\n").replace(";    7\r\n", ";    8\r\n");

class CliUnfinishedLater : public CliUnfinishedPoint, public testing::WithParamInterface<LaterRow> {};

// M1's first point from a whole read of one control; then an unfinished command on a second
// control under the same name. Rows it did not give or take keep the first point's values,
// never the PC's nor ones the control did not give.
TEST_P(CliUnfinishedLater, KeepsThePreviousValuesOfRowsNotGivenOrTaken) {
  const LaterRow& c = GetParam();
  StartControl(1, SmallSet("  240"), {"--dialect", "2"});
  ASSERT_EQ(Cli({"--machine", "M1", "read-all", file, root.path() + "/first.par"}).exit, 0);
  ASSERT_EQ(NewestPointOfM1(), (QStringList{"100=25", "101=7", "102=240", "103=0", "104=2500"}));

  const int second = StartControl(2, kChanged, QStringList{"--dialect", "2", "--trace"} + c.sim);
  const QString pc = root.path() + "/pc.par";
  ASSERT_TRUE(PutFile(pc, PcSet()));
  const CliResult r = Cli(QStringList{"--device", DeviceOf(second), "--machine", "M1"} + Command(c.command, pc));
  EXPECT_NE(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(Cli({"history", "M1"}).out.count('\n'), 2);
  EXPECT_EQ(NewestPointOfM1(), c.point);
  EXPECT_EQ(LoggedValues("102"), c.logOf102);
  EXPECT_EQ(Taken(second, "stored"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    , CliUnfinishedLater,
    testing::Values(
        // 100 and 101 given; 102 never answered, and the read ends there.
        LaterRow{{"ReadAllRowNotAnswered"}, {"--silent-for", "102"}, {"read-all", "OUT"},
                 {"100=31", "101=8", "102=240", "103=0", "104=2500"}, {}, {"240"}},
        // 102 refused, the rest given.
        LaterRow{{"ReadAllRowRefused"}, {"--refuse", "102:3"}, {"read-all", "OUT"},
                 {"100=31", "101=8", "102=240", "103=0", "104=2500"}, {}, {"240"}},
        // Every row written but 102, which the control refused.
        LaterRow{{"WriteAllRowRefused"}, {"--refuse", "102:3"}, {"write-all"},
                 {"100=30", "101=7", "102=240", "103=0", "104=1800"}, {"100=30", "101=7", "103=0", "104=1800"},
                 {"240"}}),
    RowName());

}  // namespace
