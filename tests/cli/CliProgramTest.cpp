// parlix-cli run as a process against parlix-sim, as a service script would run it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "platform/DataRoot.h"
#include "support/ParamFixtures.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

// Six entries, one heading, in the form the program stores (a comment line for each
// entry), so that storing it unchanged gives the same bytes. Limits of at most 255 keep the
// byte dialects from scaling the values. Dialect 1 is the QM50/QM52 family's.
QByteArray SmallSet(const QByteArray& value102 = "  250", const QByteArray& control = "CTRL-X V1") {
  return Crlf({"AB .   GRUPPE;     ;     ;",
               "AB 100 WERT A;  255;    0;   25",
               "AB 101 WERT B;  255;    0;    7",
               "AB 102 WERT C;  255;    0;" + value102,
               "AB 103 SCHALTER;   ON;  OFF;  OFF",
               "AB 104 WERT D; 9999;    0; 2500",
               control, "#", "", "KOMMENTAR 1", "", "", "", "", "#end", "%", "MEMO", "%end"});
}

QByteArray ControlOf(int dialect) { return dialect == 1 ? "QM52 TEST" : "CTRL-X V1"; }

struct CliResult {
  int exit = -1;
  QString out;
  QString err;
};

class CliProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("PARLIX_HOME", root.path());
    file = root.path() + "/set.par";
    ASSERT_TRUE(PutFile(file, SmallSet()));
  }
  void TearDown() override {
    for (auto& sim : sims_) {
      sim->terminate();
      sim->waitForFinished(5000);
    }
  }

  // A simulated control on COMport holding `set`, with its further options.
  void StartSim(int port, const QByteArray& set, const QStringList& options) {
    const QString simFile = root.path() + QStringLiteral("/sim%1.par").arg(port);
    ASSERT_TRUE(PutFile(simFile, set));
    auto sim = std::make_unique<QProcess>();
    sim->setProgram(PARLIX_SIM_EXE);
    sim->setArguments(QStringList{"--port", QString::number(port), "--file", simFile} + options);
    sim->setProcessEnvironment(env_);
    sim->start();
    ASSERT_TRUE(sim->waitForStarted(5000));
    ASSERT_TRUE(sim->waitForReadyRead(5000)) << sim->readAllStandardError().toStdString();
    sims_.push_back(std::move(sim));
  }

  CliResult Cli(const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.setProgram(PARLIX_CLI_EXE);
    p.setArguments(args);
    p.setProcessEnvironment(env_);
    p.start();
    CliResult r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(timeoutMs)) return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  ScopedDataRoot root;
  QString file;
  QProcessEnvironment env_;
  std::vector<std::unique_ptr<QProcess>> sims_;
};

QString Lines(std::initializer_list<QString> lines) {
  QString s;
  for (const QString& l : lines) s += l + '\n';
  return s;
}

TEST_F(CliProgram, ReadAllInEachDialectStoresWhatTheControlHolds) {
  for (int dialect : {0, 1, 2}) {
    SCOPED_TRACE(dialect);
    const int port = dialect + 1;
    ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
    StartSim(port, SmallSet("  240", ControlOf(dialect)), {"--dialect", QString::number(dialect)});
    const QString out = root.path() + QStringLiteral("/out%1.par").arg(dialect);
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
}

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

// The records of the service log, each cut after its date, time and zone.
QStringList LogRecords(const QString& root) {
  QStringList out;
  for (const QString& block : QString::fromUtf8(FileBytes(root + "/log/service.log")).split("\n\n", Qt::SkipEmptyParts))
    out << block.section(' ', 3);
  return out;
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

  const QString head = "  COM1 = " + device + "  dialect %1  (parlix-cli)\n  file     " + file +
                       "\n  control  CTRL-X V1\n";
  const QString done = QString::fromUtf8("  outcome  DATENÜBERTRAGUNG BEENDET\n  exit     0");
  // The read-all and the compare name the snapshot each left.
  const QStringList kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(LogRecords(root.path()),
            (QStringList{" read-all" + head.arg("0 -> 2") + "  snapshot " + kept[0] + "\n" +
                             "  read     100     25 ->    25\n"
                             "  read     101      7 ->     7\n"
                             "  read     102    250 ->   240\n"
                             "  read     103    OFF ->     0\n"
                             "  read     104   2500 ->  2500\n" + done,
                         " write" + head.arg("0 -> 2") + "  written  101      7\n" + done,
                         " compare" + head.arg("0 -> 2") + "  snapshot " + kept[1] + "\n" +
                             "  differs  102  PC   250  control   240\n"
                             "  outcome  PC + STEUERUNG NICHT IDENTISCH!\n  exit     1"}));
}

TEST_F(CliProgram, AnUnwritableLogIsSaidOnceAndChangesNoExitStatus) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  ASSERT_TRUE(PutFile(root.path() + "/log", "a file where the folder belongs"));
  // Two commands in one run: the write and the compare that verifies it.
  const CliResult r = Cli({"write-all", file, "--verify"});
  EXPECT_EQ(r.exit, 0) << r.out.toStdString();
  EXPECT_EQ(r.out, Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"),
                          QString::fromUtf8(" PC + STEUERUNG SIND IDENTISCH!")}));
  EXPECT_EQ(r.err, Lines({"parlix-cli: The service log " + root.path() +
                          "/log/service.log cannot be written: Not a directory"}));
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

// Error 4 (programming mode) stops the compare at 101: what comes after it was never compared,
// so an apply fails whichever rows it was given, even when it settles them all.
TEST_F(CliProgram, ApplyAfterACompareTheControlStoppedFails) {
  QByteArray controlSet = SmallSet("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  StartSim(1, controlSet, {"--dialect", "2", "--refuse", "101:4"});
  const QString stopped = Lines({"100" + QString(26, '.') + "   25" + QString(18, '.') + "   26",
                                 "STEUERUNG IST IM PROGRAMMIER MODUS!", QString::fromUtf8(" ÜBERTRAGUNGSFEHLER")});
  // 102 lies behind the stop; 100 differs before it, is written and then matches.
  for (const char* num : {"102", "100"}) {
    SCOPED_TRACE(num);
    const CliResult r = Cli({"apply", file, num});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(stopped)) << r.out.toStdString();
  }
}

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
  p.setProgram(PARLIX_CLI_EXE);
  p.setArguments({"read-all", PARLIX_DEMO_FILE, out});
  p.setProcessEnvironment(env_);
  p.start();
  ASSERT_TRUE(p.waitForStarted(5000));
  EXPECT_FALSE(p.waitForFinished(1500));  // 113 rows at 200 ms take far longer
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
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
                                  QStringList{"write", "100", file, "--verify"},
                                  QStringList{"apply", file}}) {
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
  QByteArray expected = SmallSet("  240", ControlOf(1));
  expected.replace(";   25\r\n", ";  025\r\n").replace(";    7\r\n", ";  007\r\n");
  EXPECT_EQ(controls, expected);

  EXPECT_EQ(Cli({"compare", file}).exit, 1);
  kept = Snapshots(root.path());
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(FileBytes(kept[1]), controls);
  EXPECT_TRUE(FileBytes(root.path() + "/log/service.log").contains("\n  snapshot " + kept[1].toUtf8() + "\n"));
}

// In dialect 1, and in dialect 2, which gives the switch 103 as a number.
TEST_F(CliProgram, WriteAllBackupKeepsTheOldValuesAndTheSnapshotPutsThemBack) {
  for (int dialect : {1, 2}) {
    SCOPED_TRACE(dialect);
    const QString port = QString::number(dialect);
    ASSERT_TRUE(QDir(root.path() + "/snapshots").removeRecursively());
    ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
    StartSim(dialect, SmallSet("  240", ControlOf(dialect)), {"--dialect", port});
    const CliResult r = Cli({"--port", port, "write-all", file, "--backup"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}));
    const QStringList kept = Snapshots(root.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(r.err, Lines({"parlix-cli: the control's values before writing: " + kept[0]}));
    EXPECT_TRUE(FileBytes(kept[0]).contains("AB 102 WERT C;  255;    0;  240\r\n"));
    EXPECT_TRUE(FileBytes(kept[0]).contains("AB 103 SCHALTER;   ON;  OFF;  OFF\r\n"));
    EXPECT_EQ(Cli({"--port", port, "compare", file}).exit, 0) << "the control holds the new values";

    // Written back, the snapshot restores the control.
    const CliResult restore = Cli({"--port", port, "write-all", kept[0]});
    EXPECT_EQ(restore.exit, 0) << restore.err.toStdString();
    EXPECT_EQ(Cli({"--port", port, "compare", kept[0]}).exit, 0);
    const CliResult now = Cli({"--port", port, "compare", file});
    EXPECT_EQ(now.exit, 1);
    EXPECT_TRUE(now.out.startsWith("102" + QString(26, '.') + "  250" + QString(18, '.') + "  240"))
        << now.out.toStdString();
  }
}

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
  const QStringList records = LogRecords(root.path());
  ASSERT_EQ(records.size(), 2);
  EXPECT_TRUE(records[0].startsWith(" compare")) << records[0].toStdString();
  EXPECT_TRUE(records[1].startsWith(" write-marked")) << records[1].toStdString();
}

}  // namespace
