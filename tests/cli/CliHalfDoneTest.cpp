// parlix-cli runs that end half-way, or whose results cannot go where they should: what is
// stored, what is said, and the exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include "CliProgramFixture.h"
#include "support/ScratchMount.h"
#include "support/TestRows.h"

namespace {

class CliHalfDone : public CliProgram {
 protected:
  // The demo set (113 parameters, dialect 1) on a control that answers each frame after
  // 200 ms, tracing every frame: a write-all that takes far longer than the test waits
  // before it acts.
  void StartSlowDemoControl() {
    StartSim(1, FileBytes(PARLIX_DEMO_FILE), {"--dialect", "1", "--delay", "200", "--trace"});
  }
  // Waits until the control has sent its third reply: it got the third request, so the
  // tool had taken the first two replies, whatever the speed of the machine.
  void LetSomeRowsGo(QProcess& p) {
    QProcess& control = *sims_.front();
    QByteArray trace;
    QElapsedTimer clock;
    clock.start();
    while (trace.count(" TX ") < 3 && clock.elapsed() < 30000) {
      control.waitForReadyRead(50);
      trace += control.readAllStandardError();
    }
    ASSERT_GE(trace.count(" TX "), 3) << trace.toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
  }

  QString LastRecord() const { return LogRecords(root.path()).value(LogRecords(root.path()).size() - 1); }
};

// "3 of 113 parameters written" on stderr: the count, checked against the written lines
// the service log keeps for the run.
// The row whose frame was on its way is named: the control may have taken it.
void ExpectWrittenCount(const QString& err, const QString& record, const QString& end) {
  const QRegularExpression said("parlix-cli: .*\\b(\\d+) of 113 parameters written " + end +
                                "; parameter (\\d+) may have reached the control\n");
  const QRegularExpressionMatch m = said.match(err);
  ASSERT_TRUE(m.hasMatch()) << err.toStdString();
  const int written = m.captured(1).toInt();
  EXPECT_GT(written, 0) << err.toStdString();
  EXPECT_LT(written, 113) << err.toStdString();
  EXPECT_EQ(record.count("\n  written  "), written) << record.toStdString();
  EXPECT_TRUE(record.contains("\n  inflight " + m.captured(2) + "  ")) << record.toStdString();
}

// The control stops the read (error 4: programming mode) or refuses a row: OUT, which
// already holds a set, is left as it was unless --partial asks for what was read.
struct HalfReadRow : NamedRow {
  QStringList simOptions;
  QStringList args;  // before FILE OUT
  int exit;
  const char* said;
};

class CliHalfRead : public CliHalfDone, public testing::WithParamInterface<HalfReadRow> {};

TEST_P(CliHalfRead, StoresNothingUnlessPartial) {
  const HalfReadRow& c = GetParam();
  // The control holds 26 for 100, 240 for 102.
  QByteArray controlSet = SmallSet("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  const QString out = root.path() + "/out.par";
  const QByteArray before = SmallSet("  111");
  StartSim(1, controlSet, c.simOptions);
  ASSERT_TRUE(PutFile(out, before));
  CliResult r = Cli(c.args + QStringList{file, out});
  EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
  EXPECT_EQ(FileBytes(out), before);
  EXPECT_EQ(r.err, "parlix-cli: " + out + ": nothing stored; only " + c.said + " (--partial stores them)\n");

  r = Cli(c.args + QStringList{file, out, "--partial"});
  EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
  const QString kept = QStringLiteral("stored with %1; the others keep the values of %2").arg(c.said, file);
  EXPECT_TRUE(r.err.contains(kept)) << r.err.toStdString();
  const QByteArray stored = FileBytes(out);
  // What was not read keeps FILE's value (102: 250), what was read is the control's.
  EXPECT_TRUE(stored.contains("AB 102 WERT C;  255;    0;  250")) << stored.toStdString();
  if (c.args.first() == "read-all") {
    EXPECT_TRUE(stored.contains("AB 100 WERT A;  255;    0;   26")) << stored.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    , CliHalfRead,
    testing::Values(
        HalfReadRow{"ReadAllStopped", {"--dialect", "2", "--refuse", "102:4"}, {"read-all"}, 4, "2 of 5 parameters read"},
        HalfReadRow{"ReadAllRefused", {"--dialect", "2", "--refuse", "102:1"}, {"read-all"}, 1, "4 of 5 parameters read"},
        HalfReadRow{"ReadRefused", {"--dialect", "0", "--refuse", "100"}, {"read", "100"}, 1, "0 of 1 parameters read"},
        HalfReadRow{"ReadStopped", {"--dialect", "2", "--refuse", "100:5"}, {"read", "100"}, 4, "0 of 1 parameters read"}),
    RowName());

TEST_F(CliHalfDone, PartialBelongsToTheReads) {
  const CliResult r = Cli({"compare", file, "--partial"});
  EXPECT_EQ(r.exit, 64);
  EXPECT_TRUE(r.err.contains("--partial belongs to read-all and read")) << r.err.toStdString();
  const CliResult help = Cli({"--help"});
  EXPECT_TRUE(help.out.contains("4 the control stopped the transfer")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("--partial")) << help.out.toStdString();
}

// Ctrl-C, kill, or the terminal closing (SIGHUP) in the middle of a write-all: the run ends
// at once with 130, says how many rows reached the control, and the service log keeps it.
struct StopRow : NamedRow {  // the name as the tool says it
  int number;
};

class CliStoppedWriteAll : public CliHalfDone, public testing::WithParamInterface<StopRow> {};

TEST_P(CliStoppedWriteAll, SaysHowManyRowsItWrote) {
  const StopRow& stop = GetParam();
  StartSlowDemoControl();
  QProcess p;
  ASSERT_TRUE(StartCli(p, {"write-all", PARLIX_DEMO_FILE}));
  LetSomeRowsGo(p);
  ASSERT_TRUE(Signal(p, stop.number));
  ASSERT_TRUE(p.waitForFinished(5000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 130);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.startsWith(QStringLiteral("parlix-cli: interrupted (%1); ").arg(stop.name))) << err.toStdString();
  const QString record = LastRecord();
  EXPECT_TRUE(record.startsWith(" write-all  COM1")) << record.toStdString();
  EXPECT_TRUE(record.endsWith("  outcome  stopped before its end (window closed, link reset or changed, "
                              "Ctrl-C, SIGTERM or SIGHUP)\n  exit     130"))
      << record.toStdString();
  ExpectWrittenCount(err, record, "before the stop");
}

INSTANTIATE_TEST_SUITE_P(, CliStoppedWriteAll,
                         testing::Values(StopRow{"Ctrl-C", SIGINT}, StopRow{"SIGTERM", SIGTERM},
                                         StopRow{"SIGHUP", SIGHUP}),
                         RowName());

// Ctrl-C in the middle of a compare of a file whose every value differs from the control's:
// the differences found so far are listed, marked as a stopped compare with how far it came.
TEST_F(CliHalfDone, AStoppedCompareListsTheDifferencesFoundSoFar) {
  StartSlowDemoControl();
  QByteArrayList lines = FileBytes(PARLIX_DEMO_FILE).split('\n');
  for (QByteArray& line : lines) {
    const qsizetype cut = line.lastIndexOf(';');
    bool number = false;
    const int value = line.mid(cut + 1).trimmed().toInt(&number);
    if (cut > 0 && number) line = line.left(cut + 1) + QByteArray::number(value + 1).rightJustified(5, ' ') + "\r";
  }
  const QString other = root.path() + "/other.par";
  ASSERT_TRUE(PutFile(other, lines.join('\n')));
  QProcess p;
  ASSERT_TRUE(StartCli(p, {"compare", other}));
  LetSomeRowsGo(p);
  ASSERT_TRUE(Signal(p, SIGINT));
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 130);
  const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(out.size(), 4) << out.join('\n').toStdString();
  EXPECT_TRUE(out[0].startsWith("100" + QString(26, '.') + " 4001")) << out[0].toStdString();
  EXPECT_TRUE(out[1].startsWith("101" + QString(26, '.'))) << out[1].toStdString();
  static const QRegularExpression kStopped("^compare stopped: (\\d+) of 113 parameters compared, (\\d+) differences found so far$");
  const QRegularExpressionMatch m = kStopped.match(out.last());
  ASSERT_TRUE(m.hasMatch()) << out.last().toStdString();
  EXPECT_EQ(m.captured(2).toInt(), out.size() - 2);
  EXPECT_EQ(m.captured(1), m.captured(2));
}

// The control's line goes away in the middle of a write-all (the simulated control ends,
// as an adapter pulled out): a port error, with how far the write came.
TEST_F(CliHalfDone, AControlThatVanishesMidWriteIsReportedWithTheRowsWritten) {
  StartSlowDemoControl();
  QProcess p;
  ASSERT_TRUE(StartCli(p, {"write-all", PARLIX_DEMO_FILE}));
  LetSomeRowsGo(p);
  sims_.front()->kill();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 3);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.startsWith("parlix-cli: COM1 (")) << err.toStdString();
  // The port's own words ("Specified serial port doesn't exist." or the line hung up) stay
  // the serial service's; the count is the run's.
  ExpectWrittenCount(err, LastRecord(), "before the port failed");
}

// OUT that cannot be written is refused before anything is read: no control is on the
// line, so a transfer would end in "no answer" (2) instead.
TEST_F(CliHalfDone, AnUnwritableOutIsRefusedBeforeTheTransfer) {
  const QString folder = root.path() + "/folder";
  ASSERT_TRUE(QDir().mkpath(folder));
  CliResult r = Cli({"read-all", file, folder});
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, "parlix-cli: " + folder + ": Is a directory; nothing read\n");

  ScratchMount readOnly("size=1m");
  if (readOnly.mounted() && readOnly.remountReadOnly()) {
    r = Cli({"read", "100", file, readOnly.file("out.par")});
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.err, "parlix-cli: " + readOnly.file("out.par") + ": Read-only file system; nothing read\n");
  } else {
    std::cout << "[ SKIPPED  ] read-only file system: " << readOnly.why() << "\n";
  }

  // A folder the user may not write to. Root may write anywhere: run as root, the tool runs
  // as nobody here, for whom FILE and its folder stay readable.
  ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  const auto asNobody = [] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
  };
  r = Cli({"read-all", file, folder + "/out.par"}, 60000, asNobody);
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, "parlix-cli: " + folder + "/out.par: Permission denied; nothing read\n");
  // A file in it that may be written is written where it lies: accepted.
  ASSERT_TRUE(PutFile(folder + "/out.par", "old"));
  ASSERT_EQ(::chmod(QFile::encodeName(folder + "/out.par").constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  r = Cli({"read-all", file, folder + "/out.par"}, 60000, asNobody);
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_TRUE(r.err.startsWith("parlix-cli: COM1 (") || r.err.startsWith("STEUERUNG ANTWORTET NICHT"))
      << "on to the transfer, which finds no control: " << r.err.toStdString();
}

// OUT on a full disk: the system's reason, also when part of the set still fits.
struct RoomRow : NamedRow {
  qint64 room;
};

class CliFullDisk : public CliHalfDone, public testing::WithParamInterface<RoomRow> {};

TEST_P(CliFullDisk, IsSaidAsSuch) {
  ScratchMount disk("size=64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  StartSim(1, FileBytes(PARLIX_DEMO_FILE), {"--dialect", "1"});
  disk.fill();
  QFile filler(disk.file("filler"));
  ASSERT_TRUE(filler.resize(filler.size() - GetParam().room));
  const CliResult r = Cli({"read-all", PARLIX_DEMO_FILE, disk.file("out.par")});
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err.toStdString(),
            ("parlix-cli: " + disk.file("out.par") + ": No space left on device\n").toStdString());
  EXPECT_FALSE(QFile::exists(disk.file("out.par")));
}

INSTANTIATE_TEST_SUITE_P(, CliFullDisk, testing::Values(RoomRow{"NoRoom", 0}, RoomRow{"RoomForPartOfTheSet", 4096}),
                         RowName());

// Results that cannot be written to standard output (here a full device) fail the run,
// also in the service log.
struct FullOutputRow : NamedRow {
  QStringList args;  // FILE follows when `file`
  bool file;
};

class CliFullOutput : public CliHalfDone, public testing::WithParamInterface<FullOutputRow> {};

TEST_P(CliFullOutput, IsAnError) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  QProcess p;
  p.setStandardOutputFile(QStringLiteral("/dev/full"));
  ASSERT_TRUE(StartCli(p, GetParam().args + (GetParam().file ? QStringList{file} : QStringList{})));
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 3);
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
            "parlix-cli: standard output: No space left on device\n");
  if (GetParam().file) {
    EXPECT_TRUE(LastRecord().endsWith("  exit     3")) << LastRecord().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(, CliFullOutput,
                         testing::Values(FullOutputRow{"Compare", {"compare"}, true},
                                         FullOutputRow{"Help", {"--help"}, false}),
                         RowName());

}  // namespace
