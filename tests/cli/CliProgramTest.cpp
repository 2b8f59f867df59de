// parlix-cli run as a process against parlix-sim, as a service script would run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <functional>
#include <memory>
#include <tuple>

#include "CliProgramFixture.h"
#include "platform/DataRoot.h"
#include "support/Golden.h"
#include "support/ParamFixtures.h"
#include "support/PtyPort.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

namespace {

class CliProgramInEachDialect : public CliProgram, public testing::WithParamInterface<int> {};

TEST_P(CliProgramInEachDialect, ReadAllStoresWhatTheControlHolds) {
  const int dialect = GetParam();
  const int port = dialect + 1;
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
  StartSim(port, SmallSet("  240", ControlOf(dialect)), {"--dialect", QString::number(dialect)});
  const QString out = root.path() + "/out.par";
  const CliResult r = Cli({"--port", QString::number(port), "read-all", file, out});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}));
  const QByteArray stored = FileBytes(out);
  // The values the control holds, as the value conversion of its dialect gives them; the
  // comments and the memo of FILE kept.
  EXPECT_TRUE(stored.contains("AB 102 WERT C;  255;    0;")) << stored.toStdString();
  EXPECT_FALSE(stored.contains("AB 102 WERT C;  255;    0;  250")) << stored.toStdString();
  EXPECT_TRUE(stored.contains("\r\n#\r\n\r\nKOMMENTAR 1\r\n")) << stored.toStdString();
  EXPECT_TRUE(stored.endsWith("%\r\nMEMO\r\n%end\r\n")) << stored.toStdString();
  // Reading the stored set back against the same control finds nothing to report.
  const CliResult again = Cli({"--port", QString::number(port), "compare", out});
  EXPECT_EQ(again.exit, 0) << again.out.toStdString() << again.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CliProgramInEachDialect, testing::Values(0, 1, 2), DialectName());

TEST_F(CliProgram, SilentLineEndsWithNoAnswerAfterTheThreeDialects) {
  StartSim(1, SmallSet(), {"--silent"});
  const QString out = root.path() + "/out.par";
  const CliResult r = Cli({"read-all", file, out});
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_EQ(r.err, Lines({"STEUERUNG ANTWORTET NICHT"}));
  EXPECT_FALSE(QFile::exists(out));
}

TEST_F(CliProgram, RefusedRowsAreListedWithTheirBlankCounts) {
  StartSim(1, SmallSet(), {"--dialect", "0", "--refuse", "101,104"});
  const CliResult r = Cli({"read-all", file, root.path() + "/out.par"});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({"101 =     7" + QString(16, ' ') + "PARAMETER NICHT VORHANDEN",
                          "104 =  2500" + QString(13, ' ') + "PARAMETER NICHT VORHANDEN",
                          " PARAMETER     FEHLER", QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}));
}

TEST_F(CliProgram, CompareListsTheOneDifferenceInTheChosenLanguage) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const CliResult r = Cli({"--lang", "2", "compare", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_EQ(lines[0], "102" + QString(26, '.') + "  250" + QString(18, '.') + "  240");
  EXPECT_EQ(lines[1], " PARAMETER       PC           CONTROL");
  EXPECT_EQ(lines[2], " PC + CONTROL ARE NOT IDENTICAL!");
}

TEST_F(CliProgram, WriteAllVerifyNamesTheValueTheControlKept) {
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(1))));
  StartSim(1, SmallSet("  240", ControlOf(1)), {"--dialect", "1", "--ignore-writes", "102"});
  const CliResult r = Cli({"write-all", file, "--verify"});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")})))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("102" + QString(26, '.'))) << r.out.toStdString();
  EXPECT_TRUE(r.out.endsWith(" PC + STEUERUNG NICHT IDENTISCH!\n")) << r.out.toStdString();

  // The single write verified the same way; a value the control takes verifies clean.
  EXPECT_EQ(Cli({"write", "102", file, "--verify"}).exit, 1);
  const CliResult clean = Cli({"write", "101", file, "--verify"});
  EXPECT_EQ(clean.exit, 0) << clean.out.toStdString() << clean.err.toStdString();
}

// The snapshots of the control under <root>/snapshots, oldest first.
QStringList Snapshots(const QString& root) {
  QStringList out;
  for (const QString& name : QDir(root + "/snapshots").entryList(QDir::Files, QDir::Name))
    out << root + "/snapshots/" + name;
  return out;
}

TEST_F(CliProgram, EachCommandLeavesARecordWithItsExitStatus) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const QString device = platform::PortDevicePath(1);
  ASSERT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();
  EXPECT_EQ(Cli({"read-all", file, root.path() + "/out.par"}).exit, 0);
  EXPECT_EQ(Cli({"write", "101", file}).exit, 0);
  EXPECT_EQ(Cli({"compare", file}).exit, 1);

  // The read-all and the compare name the snapshot each left.
  const QStringList kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 2);
  EXPECT_TRUE(MatchesGolden("cli/golden/three-commands.log",
                            WithPlaceholders(WithLogTimes(FileBytes(root.path() + "/log/service.log")),
                                             {{kept[0], "<snapshot 1>"},
                                              {kept[1], "<snapshot 2>"},
                                              {root.path(), "<root>"},
                                              {device, "<device>"}})));
}

TEST_F(CliProgram, ApplyWritesTheChosenDifferencesAndChecksThem) {
  // The control differs from FILE in 100, 102 and 104, and does not keep a write of 104.
  QByteArray controlSet = SmallSet("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  controlSet.replace("AB 104 WERT D; 9999;    0; 2500", "AB 104 WERT D; 9999;    0; 2400");
  StartSim(1, controlSet, {"--dialect", "2", "--ignore-writes", "104"});
  const QString dots26(26, '.'), dots18(18, '.');
  const QString line100 = "100" + dots26 + "   25" + dots18 + "   26";
  const QString line102 = "102" + dots26 + "  250" + dots18 + "  240";
  const QString line104 = "104" + dots26 + " 2500" + dots18 + " 2400";
  const QString heading = " PARAMETER       PC           STEUERUNG";
  const QString notIdentical = QString::fromUtf8(" PC + STEUERUNG NICHT IDENTISCH!");
  const QString done = QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET");

  // Only 100 and 102: both written and read back equal.
  CliResult r = Cli({"apply", file, "102", "100"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({line100, line102, line104, heading, notIdentical, done}));

  // Every difference: that is 104 now, which the control does not keep.
  r = Cli({"apply", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({line104, heading, notIdentical, line104, done}));

  // A row that already matches needs nothing; one that is no parameter is a usage error.
  r = Cli({"apply", file, "101"});
  EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({line104, heading, notIdentical}));
  r = Cli({"apply", file, "999"});
  EXPECT_EQ(r.exit, 64);
  EXPECT_TRUE(r.err.contains("the file has no parameter 999")) << r.err.toStdString();
  EXPECT_EQ(Cli({"apply"}).exit, 64);
}

TEST_F(CliProgram, ApplyOfIdenticalSetsWritesNothing) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  const CliResult r = Cli({"apply", file});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({QString::fromUtf8(" PC + STEUERUNG SIND IDENTISCH!")}));
}

TEST_F(CliProgram, ApplyWithARefusedRowFails) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2", "--refuse", "101"});
  const CliResult r = Cli({"apply", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  // 102 is written and matches; 101, refused by the compare, cannot be known to match.
  EXPECT_TRUE(r.out.startsWith("101 =     7")) << r.out.toStdString();
  EXPECT_EQ(Cli({"apply", file, "102"}).exit, 0);
  EXPECT_EQ(Cli({"apply", file, "101"}).exit, 1);
}

// The control stops the compare with error 4 at 101: nothing is written after it, neither a
// row behind the stop nor one that differed before it.
struct ApplyRow : NamedRow {
  const char* num;
};

class CliApplyAfterAStop : public CliProgram, public testing::WithParamInterface<ApplyRow> {};

TEST_P(CliApplyAfterAStop, WritesNothing) {
  QByteArray controlSet = SmallSet("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  StartSim(1, controlSet, {"--dialect", "2", "--refuse", "101:4"});
  const QString stopped = Lines({"100" + QString(26, '.') + "   25" + QString(18, '.') + "   26",
                                 "STEUERUNG IST IM PROGRAMMIER MODUS!", QString::fromUtf8(" ÜBERTRAGUNGSFEHLER")});
  const CliResult r = Cli({"apply", file, GetParam().num});
  EXPECT_EQ(r.exit, 4) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), stopped.toStdString());
  // The control still holds its own 26.
  const QString out = root.path() + "/out.par";
  const CliResult read = Cli({"read", "100", file, out});
  EXPECT_EQ(read.exit, 0) << read.err.toStdString();
  EXPECT_TRUE(FileBytes(out).contains("AB 100 WERT A;  255;    0;   26")) << FileBytes(out).constData();
}

INSTANTIATE_TEST_SUITE_P(, CliApplyAfterAStop,
                         testing::Values(ApplyRow{"RowBehindTheStop", "102"}, ApplyRow{"RowBeforeTheStop", "100"}),
                         RowName());

TEST_F(CliProgram, ReadOneIntoTheSameFileChangesOnlyThatValue) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const QByteArray before = FileBytes(file);
  const CliResult r = Cli({"read", "102", file, file});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  QByteArray expected = before;
  expected.replace("AB 102 WERT C;  255;    0;  250", "AB 102 WERT C;  255;    0;  240");
  EXPECT_EQ(FileBytes(file), expected);
}

TEST_F(CliProgram, PortErrorsAreFileOrPortFailures) {
  LinkMissing(3);
  CliResult r = Cli({"--port", "3", "compare", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.startsWith("parlix-cli: COM3 (")) << r.err.toStdString();
  EXPECT_TRUE(r.err.endsWith("): Specified serial port doesn't exist.\n")) << r.err.toStdString();

  PtyPort pty;
  pty.LinkAs(4);
  {
    ForeignHolder holder(pty.SlavePath());
    r = Cli({"--port", "4", "compare", file});
  }
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, Lines({"parlix-cli: COM4 (" + QString::fromStdString(pty.SlavePath()) +
                          "): Serial port already open."}));
}

TEST_F(CliProgram, BadFilesAndBadCommandLines) {
  StartSim(1, SmallSet(), {});
  ASSERT_TRUE(PutFile(root.path() + "/bad.par", Crlf({"AB 100 X; 1; 0; 1", "#", "#end"})));
  CliResult r = Cli({"compare", root.path() + "/bad.par"});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.contains("bad.par")) << r.err.toStdString();
  EXPECT_EQ(Cli({"compare", root.path() + "/missing.par"}).exit, 3);
  // OUT in a folder that does not exist: refused before a long transfer is spent on it.
  EXPECT_EQ(Cli({"read-all", file, root.path() + "/no/such/folder/out.par"}).exit, 3);

  for (const QStringList& args : {QStringList{"frobnicate"}, QStringList{"read", "999", file, file},
                                  QStringList{"write", ".", file}, QStringList{"read-all", file}}) {
    r = Cli(args);
    EXPECT_EQ(r.exit, 64) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("usage: parlix-cli")) << r.err.toStdString();
  }
}

TEST_F(CliProgram, CheckReportsTheFileWithoutTouchingAPort) {
  CliResult r = Cli({"check", PARLIX_DEMO_FILE});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("parameters: 113\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("dialect:    1")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("readable:   yes"));
  ASSERT_TRUE(PutFile(root.path() + "/bad.par", "nothing\r\n"));
  r = Cli({"check", root.path() + "/bad.par"});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.out.contains("readable:   no"));
  // The tool never writes the configuration file.
  EXPECT_FALSE(QDir(root.path() + "/drive_c").exists());
}

TEST_F(CliProgram, InterruptEndsCleanlyAndStoresNothing) {
  StartSim(1, QFile(PARLIX_DEMO_FILE).open(QIODevice::ReadOnly) ? FileBytes(PARLIX_DEMO_FILE) : "",
           {"--dialect", "1", "--delay", "200"});
  const QString out = root.path() + "/out.par";
  QProcess p;
  ASSERT_TRUE(StartCli(p, {"read-all", PARLIX_DEMO_FILE, out}));
  EXPECT_FALSE(p.waitForFinished(1500));  // 113 rows at 200 ms take far longer
  ASSERT_TRUE(Signal(p, SIGINT));
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 130);
  EXPECT_FALSE(QFile::exists(out));
}

// A value the window's editor would refuse never reaches the control: "abc" would be sent as
// 0, a value above the upper limit as whatever the conversion makes of it; --verify could
// not tell "abc" from 0.
TEST_F(CliProgram, ValuesThatCannotBeWrittenAreRefusedBeforeAnythingIsSent) {
  QByteArray bad = SmallSet();
  bad.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;  abc");
  bad.replace("AB 101 WERT B;  255;    0;    7", "AB 101 WERT B;  255;    0;  256");
  ASSERT_TRUE(PutFile(file, bad));
  for (const QStringList& args : {QStringList{"write-all", file, "--verify"},
                                  QStringList{"write", "100", file, "--verify"}}) {
    // No control on the line: anything sent would end in "no answer" (2), not 3.
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing sent")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("100 = \"  abc\"")) << r.err.toStdString();
  }
  // check names them, so a script can test a file before it goes to a machine.
  const CliResult check = Cli({"check", file});
  EXPECT_EQ(check.exit, 3);
  EXPECT_TRUE(check.out.contains("values:     2 cannot be written")) << check.out.toStdString();
}

const QString kSwitchTexts = "; a switch is written \"   ON\", \"  OFF\", \"  ON\" or \" OFF\")";

// What the control would not hold as it stands: a switch spelling that is no switch text
// (sent as 0, the message says which spellings a switch takes), a switch text below a
// row's minimum (OFF is 0), a byte past 255 in an unscaled row (300 as 44), 16 bits past
// 65535 (70000 as 4464, then 4400 in hundreds), a NUL inside (the digits before it, shown as \x00). check and
// write-all name the row and send nothing.
struct UnholdableRow : NamedRow {
  QByteArray line, replacement;
  QString named;
};

class CliUnholdableValue : public CliProgram, public testing::WithParamInterface<UnholdableRow> {};

TEST_P(CliUnholdableValue, IsNamedAndNotSent) {
  const UnholdableRow& c = GetParam();
  QByteArray set = SmallSet("  250", ControlOf(1));
  ASSERT_TRUE(set.contains(c.line));
  set.replace(c.line, c.replacement);
  ASSERT_TRUE(PutFile(file, set));
  const CliResult check = Cli({"check", file});
  EXPECT_EQ(check.exit, 3);
  EXPECT_TRUE(check.out.endsWith("values:     1 cannot be written: " + c.named + "\n"))
      << check.out.toStdString();
  // No control on the line: anything sent would end in "no answer" (2), not 3.
  for (const QStringList& args : {QStringList{"write-all", file}, QStringList{"write-all", file, "--verify"}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << args.join(' ').toStdString();
    EXPECT_EQ(r.err, "parlix-cli: " + file + ": nothing sent; these values cannot be written: " +
                         c.named + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    , CliUnholdableValue,
    testing::Values(
        UnholdableRow{"SwitchTextOn", "AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 103 SCHALTER;   ON;  OFF;ON",
                      "103 = \"ON\" (limits OFF .. ON" + kSwitchTexts},
        UnholdableRow{"SwitchTextBlankOn", "AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 103 SCHALTER;   ON;  OFF; ON",
                      "103 = \" ON\" (limits OFF .. ON" + kSwitchTexts},
        UnholdableRow{"SwitchTextLowerCaseOn", "AB 103 SCHALTER;   ON;  OFF;  OFF",
                      "AB 103 SCHALTER;   ON;  OFF;   on", "103 = \"   on\" (limits OFF .. ON" + kSwitchTexts},
        // A switch text means 0 to the control, below this row's minimum.
        UnholdableRow{"OffBelowTheMinimum", "AB 104 WERT D; 9999;    0; 2500", "AB 105 MIN ZEHN;   99;   10;  OFF",
                      "105 = \"  OFF\" (limits 10 .. 99; OFF is 0)"},
        UnholdableRow{"ThreeHundredAsAByte", "AB 104 WERT D; 9999;    0; 2500", "AB 180 WERT D; 2550;    0;  300",
                      "180 = \"  300\" (dialect 1 would make it 44)"},
        UnholdableRow{"SeventyThousand", "AB 104 WERT D; 9999;    0; 2500", "AB 104 WERT D;99999;    0;70000",
                      "104 = \"70000\" (dialect 1 would make it 4400)"},
        UnholdableRow{"NulInside", "AB 102 WERT C;  255;    0;  250",
                      QByteArray("AB 102 WERT C;  255;    0;  1\0" "2", 31),
                      "102 = \"  1\\x002\" (limits 0 .. 255)"}),
    RowName());

// The same file with values the control holds exactly is writable.
TEST_F(CliProgram, ValuesTheControlHoldsExactlyAreWritable) {
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(1))));
  EXPECT_EQ(Cli({"check", file}).exit, 0);
}

TEST_F(CliProgram, ReadAllAndCompareEachLeaveASnapshotOfTheControl) {
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(1))));
  StartSim(1, SmallSet("  240", ControlOf(1)), {"--dialect", "1"});
  EXPECT_EQ(Cli({"read-all", file, root.path() + "/out.par"}).exit, 0);
  QStringList kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept[0].endsWith("_QM52_TEST.par")) << kept[0].toStdString();
  // The set with the control's values, as dialect 1 gives them ("  025"): what read-all
  // stored into OUT; comments, memo and control line are FILE's.
  const QByteArray controls = FileBytes(root.path() + "/out.par");
  EXPECT_EQ(FileBytes(kept[0]), controls);
  EXPECT_TRUE(MatchesGolden("cli/golden/snapshot-dialect1.par", controls));

  EXPECT_EQ(Cli({"compare", file}).exit, 1);
  kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(FileBytes(kept[1]), controls);
  EXPECT_TRUE(FileBytes(root.path() + "/log/service.log").contains("\n  snapshot " + kept[1].toUtf8() + "\n"));
}

// In dialect 1, and in dialect 2, which gives the switch 103 as a number.
class CliBackupInDialect : public CliProgram, public testing::WithParamInterface<int> {};

TEST_P(CliBackupInDialect, WriteAllBackupKeepsTheOldValuesAndTheSnapshotPutsThemBack) {
  const int dialect = GetParam();
  const QString port = QString::number(dialect);
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
  StartSim(dialect, SmallSet("  240", ControlOf(dialect)), {"--dialect", port});
  const CliResult r = Cli({"--port", port, "write-all", file, "--backup"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}));
  const QStringList kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(r.err, Lines({"parlix-cli: the control's values before writing: " + kept[0]}));
  // Named as a backup, so that pruning keeps it (the restore's compare below is no backup).
  EXPECT_TRUE(kept[0].contains(QRegularExpression("/[-0-9_.]+-backup_[^/]+\\.par$"))) << kept[0].toStdString();
  EXPECT_TRUE(FileBytes(kept[0]).contains("AB 102 WERT C;  255;    0;  240\r\n"));
  EXPECT_TRUE(FileBytes(kept[0]).contains("AB 103 SCHALTER;   ON;  OFF;  OFF\r\n"));
  EXPECT_EQ(Cli({"--port", port, "compare", file}).exit, 0) << "the control holds the new values";

  // Written back, the snapshot restores the control.
  const CliResult restore = Cli({"--port", port, "write-all", kept[0]});
  EXPECT_EQ(restore.exit, 0) << restore.err.toStdString();
  EXPECT_EQ(Cli({"--port", port, "compare", kept[0]}).exit, 0);
  EXPECT_EQ(Snapshots(root.path()).filter("-backup_").size(), 1);
  const CliResult now = Cli({"--port", port, "compare", file});
  EXPECT_EQ(now.exit, 1);
  EXPECT_TRUE(now.out.startsWith("102" + QString(26, '.') + "  250" + QString(18, '.') + "  240"))
      << now.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CliBackupInDialect, testing::Values(1, 2), DialectName());

TEST_F(CliProgram, BackupThatCannotBeStoredWritesNothing) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  ASSERT_TRUE(PutFile(root.path() + "/snapshots", "a file where the folder belongs"));
  for (const QStringList& args : {QStringList{"write-all", file, "--backup"}, QStringList{"apply", file, "--backup"}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The snapshot of the control cannot be written")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("parlix-cli: no snapshot of the control; nothing written\n")) << r.err.toStdString();
  }
  // Still the old value; without --backup the same failure is only said.
  const CliResult compare = Cli({"compare", file});
  EXPECT_EQ(compare.exit, 1);
  EXPECT_TRUE(compare.err.contains("The snapshot of the control cannot be written")) << compare.err.toStdString();
  EXPECT_EQ(Cli({"apply", file}).exit, 0);
}

// apply compares before it writes: that read is its snapshot, no second one is made.
TEST_F(CliProgram, ApplyBackupIsItsOwnCompare) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const CliResult r = Cli({"apply", file, "--backup"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  const QStringList kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(FileBytes(kept[0]).contains("AB 102 WERT C;  255;    0;  240"));
  EXPECT_EQ(r.err, Lines({"parlix-cli: the control's values before writing: " + kept[0]}));
  EXPECT_TRUE(kept[0].contains(QRegularExpression("/[-0-9_.]+-backup_[^/]+\\.par$"))) << kept[0].toStdString();
  const QStringList records = LogRecords(root.path());
  ASSERT_EQ(records.size(), 2);
  EXPECT_TRUE(records[0].startsWith(" compare")) << records[0].toStdString();
  EXPECT_TRUE(records[1].startsWith(" write-marked")) << records[1].toStdString();
}

// apply writes only the rows that differ (only the NUMs given, when given), and only those
// are checked: a value elsewhere in the file that the control would not hold (103 "ON")
// blocks nothing, unless apply is to write it; then nothing at all is sent. A value that
// cannot be written differs from any the control holds ("ON" parses as 0, OFF's number).
struct ApplyCheckRow : NamedRow {
  QByteArray control103;  // the control's 103: "ON" in the file means 0, as OFF
  QStringList nums;
  bool refused;  // exit 3, nothing sent
};

class CliApplyChecks : public CliProgram, public testing::WithParamInterface<ApplyCheckRow> {};

TEST_P(CliApplyChecks, OnlyTheRowsItWrites) {
  const ApplyCheckRow& c = GetParam();
  QByteArray set = SmallSet();
  set.replace("AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 103 SCHALTER;   ON;  OFF;ON");
  ASSERT_TRUE(PutFile(file, set));
  QByteArray held = SmallSet("  240");
  held.replace("AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 103 SCHALTER;   ON;  OFF;" + c.control103);
  StartSim(1, held, {"--dialect", "2"});
  const CliResult r = Cli(QStringList{"apply", file} + c.nums);
  EXPECT_EQ(r.exit, c.refused ? 3 : 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.err, c.refused ? "parlix-cli: " + file + ": nothing sent; these values cannot be written: 103 = \"ON\" "
                                   "(limits OFF .. ON" + kSwitchTexts + "\n"
                             : QString());
  const CliResult after = Cli({"compare", file});
  EXPECT_EQ(after.out.contains("102" + QString(26, '.')), c.refused) << after.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CliApplyChecks,
                         testing::Values(ApplyCheckRow{"Only102AskedFor", "   ON", {"102"}, false},
                                         ApplyCheckRow{"Row103HoldsWhatONParsesAs", "  OFF", {}, true},
                                         ApplyCheckRow{"Row103Differs", "   ON", {}, true},
                                         ApplyCheckRow{"Row103AskedFor", "   ON", {"103", "102"}, true}),
                         RowName());

// A snapshot holds only what the control gave: a read with a refused row keeps none, and
// --backup then writes nothing (exit 3, as for a snapshot not stored, naming the row), as
// for a read cut short (control 101 = 9, PC 101 = 7, 101 refused: a backup would have said 7).
struct RefusedRowRun : NamedRow {
  QString command;
  QStringList after;  // after FILE; "OUT" stands for a file in the data root
};

class CliRefusedRow : public CliProgram, public testing::WithParamInterface<RefusedRowRun> {};

TEST_P(CliRefusedRow, LeavesNoSnapshotAndBackupWritesNothing) {
  QByteArray held = SmallSet("  240");
  held.replace("AB 101 WERT B;  255;    0;    7", "AB 101 WERT B;  255;    0;    9");
  StartSim(1, held, {"--dialect", "2", "--refuse", "101"});
  QStringList args{GetParam().command, file};
  for (const QString& arg : GetParam().after) args << (arg == "OUT" ? root.path() + "/out.par" : arg);
  const CliResult r = Cli(args);
  const bool backup = args.contains("--backup");
  EXPECT_EQ(r.exit, backup ? 3 : 1) << r.err.toStdString();
  EXPECT_EQ(Snapshots(root.path()), QStringList());
  if (backup) {
    EXPECT_TRUE(r.err.endsWith("parlix-cli: the control refused parameter 101 of the read before writing; no "
                               "snapshot, nothing written\n"))
        << r.err.toStdString();
  }
  EXPECT_TRUE(LogRecords(root.path()).last().contains("\n  snapshot not kept: the control gave no value for 101\n"))
      << LogRecords(root.path()).last().toStdString();
  // Nothing was written: 102 still differs.
  EXPECT_TRUE(Cli({"compare", file}).out.contains("102" + QString(26, '.') + "  250")) << "written";
}

INSTANTIATE_TEST_SUITE_P(, CliRefusedRow,
                         testing::Values(RefusedRowRun{"ReadAll", "read-all", {"OUT", "--partial"}},
                                         RefusedRowRun{"Compare", "compare", {}},
                                         RefusedRowRun{"WriteAllBackup", "write-all", {"--backup"}},
                                         RefusedRowRun{"ApplyBackup", "apply", {"--backup"}}),
                         RowName());

// The exit status follows from what became of each row, not from the words of the lines:
// every language gives the same statuses.
struct ExitRow : NamedRow {
  QByteArray value102;  // the control's
  QStringList simOptions;
  QStringList args;  // FILE follows
  bool out;          // and OUT after it
  int exit;
};

class CliExitStatus : public CliProgram, public testing::WithParamInterface<std::tuple<ExitRow, int>> {};

TEST_P(CliExitStatus, IsTheSameInEveryLanguage) {
  const auto& [c, lang] = GetParam();
  StartSim(1, SmallSet(c.value102), QStringList{"--dialect", "2"} + c.simOptions);
  QStringList args = QStringList{"--lang", QString::number(lang)} + c.args + QStringList{file};
  if (c.out) args << root.path() + "/one.par";
  const CliResult r = Cli(args);
  EXPECT_EQ(r.exit, c.exit) << r.out.toStdString() << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , CliExitStatus,
    testing::Combine(
        testing::Values(ExitRow{"RefusedInACompare", "  250", {"--refuse", "101:7"}, {"compare"}, false, 1},
                        ExitRow{"Differences", "  240", {}, {"compare"}, false, 1},
                        ExitRow{"CleanRead", "  240", {}, {"read", "100"}, true, 0},
                        ExitRow{"RefusedRow", "  250", {"--refuse", "101:7"}, {"write-all"}, false, 1},
                        ExitRow{"StoppedByTheControl", "  250", {"--refuse", "101:4"}, {"write-all"}, false, 4},
                        ExitRow{"CleanWrite", "  240", {}, {"write", "100"}, false, 0}),
        testing::Values(1, 2, 3, 4, 5)),
    [](const testing::TestParamInfo<std::tuple<ExitRow, int>>& info) {
      return TestName(std::get<0>(info.param).name) + "_Language" + std::to_string(std::get<1>(info.param));
    });

// A value from the control outside its row's limits is stored as received, and named on
// standard error and in the service log.
TEST_F(CliProgram, ValuesReadOutsideTheirLimitsAreNamed) {
  QByteArray controlSet = SmallSet("  250");
  controlSet.replace("AB 101 WERT B;  255;    0;    7", "AB 101 WERT B;  255;    0;  200");
  QByteArray pcSet = SmallSet("  250");
  pcSet.replace("AB 101 WERT B;  255;", "AB 101 WERT B;   15;");
  ASSERT_TRUE(PutFile(file, pcSet));
  StartSim(1, controlSet, {"--dialect", "2"});
  const QString out = root.path() + "/out.par";
  const CliResult r = Cli({"read-all", file, out});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.err.toStdString(), Lines({"parlix-cli: warning: the control holds 101 = \"  200\" (limits 0 .. 15)"}).toStdString());
  EXPECT_TRUE(FileBytes(out).contains("AB 101 WERT B;   15;    0;  200"));
  const QByteArray log = FileBytes(root.path() + "/log/service.log");
  EXPECT_TRUE(log.contains("  outside  101 = \"  200\" (limits 0 .. 15)\n")) << log.toStdString();
}

}  // namespace
