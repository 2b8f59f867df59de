// parlix-cli fleet against a hall of simulated controls at once: each machine's outcome, its
// OUT file and what its control holds afterwards, the summary and --json, the exit status,
// the service log and the snapshots, Ctrl-C, --only and --jobs, the live lines.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliFleetFixture.h"
#include "support/TerminalScreen.h"

namespace {

// The summary's line of a machine, blanks between the columns squeezed to one.
std::string SummaryLine(const QString& out, const QString& name) {
  for (const QString& line : out.split('\n'))
    if (line.startsWith(name + ' ')) return line.simplified().toStdString();
  return "<no line for " + name.toStdString() + ">";
}

QString Dump(const CliResult& r) { return "exit " + QString::number(r.exit) + "\n" + r.out + r.err; }

QJsonObject MachineIn(const QJsonObject& doc, const QString& name) {
  for (const QJsonValue& m : doc["machines"].toArray())
    if (m["name"].toString() == name) return m.toObject();
  return {};
}

// The records of the service log, whole: each from its first line to its exit line.
QStringList WholeRecords(const QString& root) {
  QStringList records;
  for (const QString& block : QString::fromUtf8(FileBytes(root + "/log/service.log")).split("\n\n", Qt::SkipEmptyParts))
    records << block;
  return records;
}

// What a control stored, against what the run said of it: "N of ... written" and, when a
// frame went unanswered, "parameter P may have reached the control". The control holds the
// first N rows of the set with the set's values, and P, the row after them, at most besides.
void ExpectStoredAsSaid(const QStringList& stored, const QStringList& set, int written, const QString& inFlight) {
  ASSERT_LT(written, set.size());
  if (!inFlight.isEmpty()) {
    EXPECT_EQ(inFlight, set[written].section('=', 0, 0));
  }
  EXPECT_TRUE(stored == set.mid(0, written) || (!inFlight.isEmpty() && stored == set.mid(0, written + 1)))
      << "said: " << written << " written, in flight: \"" << inFlight.toStdString() << "\"\nstored: "
      << stored.join(' ').toStdString() << "\nthe set: " << set.mid(0, written + 2).join(' ').toStdString();
}

// The report of a machine cut short in a write: "N of T parameters written before WHY",
// perhaps "; parameter P may have reached the control"; N (-1 without one) and P.
std::pair<int, QString> HowFarWritten(const QString& out, const QString& name, const QString& why) {
  const QRegularExpressionMatch m =
      QRegularExpression("\\n +(\\d+) of 113 parameters written before " + why +
                         "(; parameter (\\d+) may have reached the control)?\\n")
          .match(out.section("\n" + name + "  ", 1));
  return {m.hasMatch() ? m.captured(1).toInt() : -1, m.captured(3)};
}

// A QM52 machine set: dialects 0 and 1 speak it.
QByteArray Qm52Set(const QByteArray& value102 = "  250") { return SmallSet(value102, ControlOf(1)); }

// Read-all of five machines at once: two speaking different dialects, one silent, one that
// refuses a row, one that vanishes half-way. Each ends for itself; OUT holds the two read
// whole, with their own controls' values.
TEST_F(CliFleet, ReadAllOfAHallEachMachineForItself) {
  ASSERT_TRUE(PutFile(file, Qm52Set()));
  const int d0 = StartControl(1, Qm52Set("  240"), {"--dialect", "0"});
  const int d1 = StartControl(2, Qm52Set("  230"), {"--dialect", "1"});
  StartControl(3, Qm52Set(), {"--silent"});
  const int refusing = StartControl(4, Qm52Set(), {"--dialect", "0", "--refuse", "101"});
  // It never answers 103, so that it vanishes half-way even when the test pulls it late:
  // the tool asks again for a few seconds before it gives up.
  const int vanishing = StartControl(5, FileBytes(PARLIX_DEMO_FILE),
                                     {"--dialect", "1", "--delay", "100", "--silent-for", "103", "--trace"});
  const QString hall = Machines({"# hall B", "d0 COM1", "d1 " + DeviceOf(d1), "silent COM3",
                                 "refusing " + DeviceOf(refusing), "vanishing   " + DeviceOf(vanishing) + "  # last"});
  QProcess* p = StartRun({"fleet", hall, "read-all", file, root.path() + "/out"});
  WaitForReplies(vanishing, 3);
  Vanish(vanishing);
  const CliResult r = Finished(p);
  EXPECT_EQ(r.exit, 3) << Dump(r).toStdString();  // the port error is the worst
  EXPECT_EQ(SummaryLine(r.out, "d0"), "d0 COM1 0 done");
  EXPECT_EQ(SummaryLine(r.out, "d1"), ("d1 " + DeviceOf(d1) + " 1 done").toStdString());
  EXPECT_EQ(SummaryLine(r.out, "silent"), "silent COM3 - no answer");
  EXPECT_EQ(SummaryLine(r.out, "refusing"), ("refusing " + DeviceOf(refusing) + " 0 1 refused").toStdString());
  EXPECT_EQ(SummaryLine(r.out, "vanishing"), ("vanishing " + DeviceOf(vanishing) + " 1 port error").toStdString());
  EXPECT_TRUE(r.out.contains("101  refused: PARAMETER NICHT VORHANDEN")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("nothing stored: only 4 of 5 parameters read")) << r.out.toStdString();
  EXPECT_TRUE(r.out.endsWith("5 machines: 2 done, 1 with differences or refusals, 1 no answer, 1 port error\n"))
      << r.out.toStdString();

  // Each OUT as the control it was read from holds it; none for a machine not read whole.
  EXPECT_EQ(QDir(root.path() + "/out").entryList(QDir::Files), (QStringList{"d0.par", "d1.par"}));
  EXPECT_EQ(ValuesIn(root.path() + "/out/d0.par"),
            (QStringList{"100=25", "101=7", "102=240", "103=0", "104=2500"}));
  EXPECT_EQ(ValuesIn(root.path() + "/out/d1.par"),
            (QStringList{"100=25", "101=7", "102=230", "103=0", "104=2500"}));
  (void)d0;

  // Without a terminal: one line per machine as it ended, on standard error.
  for (const QString& name : QStringList{"d0", "d1", "silent", "refusing", "vanishing"})
    EXPECT_EQ(r.err.count(QRegularExpression("(^|\\n)" + name + " +dialect ")), 1) << r.err.toStdString();
}

// A QM52 set read from a control that answers as dialect 2 (three-digit replies): that
// machine ends with nothing stored, no OUT and no history point, and says why; a dialect-1
// machine beside it is read as usual.
TEST_F(CliFleet, AReadWhoseRepliesContradictTheControlLineStoresNothing) {
  UseGit();
  if (IsSkipped()) return;
  ASSERT_TRUE(PutFile(file, Qm52Set()));
  StartControl(1, Qm52Set("  240"), {"--dialect", "1"});
  const int wrong = StartControl(2, Qm52Set("  180"), {"--dialect", "2"});
  const QString hall = Machines({"right COM1", "wrong " + DeviceOf(wrong)});
  const QString out = root.path() + "/out";
  for (const QString& command : {QStringLiteral("read-all"), QStringLiteral("compare")}) {
    SCOPED_TRACE(command.toStdString());
    QStringList args{"fleet", hall, command, file};
    if (command == "read-all") args << out;
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << Dump(r).toStdString();
    EXPECT_EQ(SummaryLine(r.out, "wrong"), ("wrong " + DeviceOf(wrong) + " 2 nothing stored").toStdString());
    EXPECT_TRUE(r.out.contains("nothing stored; the control answers as a dialect-2 control, but the file's control "
                               "line names dialect 1 (QM50 or QM52)\n"))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("nothing written")) << r.out.toStdString();
  }
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"right.par"});
  EXPECT_EQ(Git({"log", "--format=%s"}).out, "read-all right: 5 rows changed\n");
}

// Machines behind serial device servers on the plant network, raw and RFC 2217, IPv4 and
// IPv6, beside one on a local line; one server drops its connection half-way.
TEST_F(CliFleet, MachinesOnThePlantNetworkBesideLocalOnes) {
  const QByteArray demo = FileBytes(PARLIX_DEMO_FILE);
  ASSERT_TRUE(PutFile(file, demo));
  const QStringList held = HeldFor(demo, {"--dialect", "1"});
  ASSERT_EQ(held.size(), 113) << held.join(' ').toStdString();
  StartControl(1, demo, {"--dialect", "1"});
  const int raw = StartNetworkControl(demo, {"--dialect", "1"}, false);
  // It holds another value for 102 and keeps it when written: verify finds it.
  QByteArray other = demo;
  other.replace("(1/MIN); 2550;   50;  200", "(1/MIN); 2550;   50;  300");
  ASSERT_NE(other, demo);
  const int telnet = StartNetworkControl(other, {"--dialect", "1", "--ignore-writes", "102"}, true, true);
  const int dropping = StartNetworkControl(demo, {"--dialect", "1", "--delay", "100", "--trace"}, false);
  const QString hall = Machines({"local COM1", "raw " + DeviceOf(raw), "telnet " + DeviceOf(telnet),
                                 "dropping " + DeviceOf(dropping)});
  ASSERT_TRUE(DeviceOf(telnet).startsWith("rfc2217://[::1]:")) << DeviceOf(telnet).toStdString();
  QProcess* p = StartRun({"fleet", hall, "write-all", file, "--verify"});
  WaitForReplies(dropping, 3);
  Vanish(dropping);
  const CliResult r = Finished(p);
  EXPECT_EQ(r.exit, 3) << Dump(r).toStdString();
  EXPECT_EQ(SummaryLine(r.out, "local"), "local COM1 1 done");
  EXPECT_EQ(SummaryLine(r.out, "raw"), ("raw " + DeviceOf(raw) + " 1 done").toStdString());
  EXPECT_EQ(SummaryLine(r.out, "telnet"), ("telnet " + DeviceOf(telnet) + " 1 1 different").toStdString());
  EXPECT_EQ(SummaryLine(r.out, "dropping"), ("dropping " + DeviceOf(dropping) + " 1 port error").toStdString());
  // The one dropped says how far it came, as its control's trace has it.
  const auto [written, inFlight] = HowFarWritten(r.out, "dropping", "the port failed");
  ASSERT_GE(written, 0) << r.out.toStdString();
  ExpectStoredAsSaid(Taken(dropping, "stored"), held, written, inFlight);
}

// Compare with --json: every machine's rows and outcomes for a script, and the exit status.
TEST_F(CliFleet, CompareAsJsonForScripts) {
  StartControl(1, SmallSet(), {"--dialect", "0"});
  const int d2 = StartControl(2, SmallSet("  240"), {"--dialect", "2"});
  const int refusing = StartControl(3, SmallSet(), {"--dialect", "2", "--refuse", "104:3"});
  const QString hall = Machines({"same COM1", "drifted " + DeviceOf(d2), "refusing " + DeviceOf(refusing)});
  const CliResult r = Cli({"--json", "fleet", hall, "compare", file});
  EXPECT_EQ(r.exit, 1) << Dump(r).toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(doc["command"].toString(), "fleet");
  EXPECT_EQ(doc["fleet"].toString(), "compare");
  EXPECT_EQ(doc["exit"].toInt(), 1);
  EXPECT_EQ(doc["machines"].toArray().size(), 3);

  const QJsonObject same = MachineIn(doc, "same");
  EXPECT_EQ(same["outcome"].toString(), "identical");
  EXPECT_EQ(same["exit"].toInt(), 0);
  EXPECT_EQ(same["dialect"].toInt(), 0);
  EXPECT_EQ(same["device"].toString(), "COM1");

  const QJsonObject drifted = MachineIn(doc, "drifted");
  EXPECT_EQ(drifted["outcome"].toString(), "different");
  EXPECT_EQ(drifted["different"].toInt(), 1);
  EXPECT_EQ(drifted["dialect"].toInt(), 2);
  const QJsonArray rows = drifted["phases"][0]["rows"].toArray();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"num", 102}, {"outcome", "different"}, {"pc", "250"}, {"control", "240"}}));
  EXPECT_FALSE(drifted["snapshot"].toString().isEmpty());

  const QJsonObject refused = MachineIn(doc, "refusing");
  EXPECT_EQ(refused["outcome"].toString(), "refused");
  EXPECT_EQ(refused["refused"].toInt(), 1);
  const QJsonObject row104 = refused["phases"][0]["rows"][4].toObject();
  EXPECT_EQ(row104["outcome"].toString(), "refused");
  EXPECT_EQ(row104["code"].toInt(), 3);
}

// write-all --verify --backup on two machines of two dialects: every control holds the set
// afterwards, each machine's values before are kept in a snapshot named after it, and the
// service log has each machine's records.
TEST_F(CliFleet, WriteAllPutsTheSetOnEveryMachineWithItsRecords) {
  const int a = StartControl(1, SmallSet("  240"), {"--dialect", "0"});
  const int b = StartControl(2, SmallSet("  100"), {"--dialect", "2"});
  const QString hall = Machines({"press-a COM1", "press-b " + DeviceOf(b)});
  const CliResult r = Cli({"fleet", hall, "write-all", file, "--verify", "--backup"});
  EXPECT_EQ(r.exit, 0) << Dump(r).toStdString();
  EXPECT_EQ(SummaryLine(r.out, "press-a"), "press-a COM1 0 done");
  EXPECT_EQ(SummaryLine(r.out, "press-b"), ("press-b " + DeviceOf(b) + " 2 done").toStdString());
  const QStringList set{"100=25", "101=7", "102=250", "103=0", "104=2500"};
  EXPECT_EQ(ControlValues(a), set);
  EXPECT_EQ(ControlValues(b), set);

  // Each machine's backup, then its verify: what it held before and after.
  const QStringList snapshots = QDir(root.path() + "/snapshots").entryList(QDir::Files, QDir::Name);
  const std::pair<const char*, const char*> before[] = {{"_press-a_", "102=240"}, {"_press-b_", "102=100"}};
  for (const auto& [name, value] : before) {
    const QStringList own = snapshots.filter(name);
    ASSERT_EQ(own.size(), 2) << snapshots.join(' ').toStdString();
    EXPECT_EQ(ValuesIn(root.path() + "/snapshots/" + own[0])[2], value);
    EXPECT_EQ(ValuesIn(root.path() + "/snapshots/" + own[1])[2], "102=250");
    // The backup is named one, so that pruning keeps each machine's newest.
    EXPECT_TRUE(own[0].contains(QStringLiteral("-backup%1").arg(name))) << own[0].toStdString();
    EXPECT_FALSE(own[1].contains("-backup")) << own[1].toStdString();
  }

  // Backup, write and verify of each machine; the ControlValues reads after them have none.
  const QStringList records = WholeRecords(root.path());
  for (const QString& name : QStringList{"press-a", "press-b"}) {
    const QStringList own = records.filter("\n  machine  " + QString(name) + "\n");
    ASSERT_EQ(own.size(), 3) << records.join("\n\n").toStdString();
    EXPECT_TRUE(own[0].contains("  compare  ")) << own[0].toStdString();
    EXPECT_TRUE(own[1].contains("  write-all  ")) << own[1].toStdString();
    EXPECT_TRUE(own[1].contains("  written  102    250")) << own[1].toStdString();
    for (const QString& record : own) EXPECT_TRUE(record.endsWith("\n  exit     0")) << record.toStdString();
  }
  EXPECT_TRUE(records.filter("  write-all  " + DeviceOf(b) + "  dialect 2  (parlix-cli fleet)").size() == 1)
      << records.join("\n\n").toStdString();
}

// Ctrl-C (and its kin) stops every machine at once: each says how far it came, one not yet
// begun says so, and each keeps its record.
TEST_F(CliFleet, CtrlCStopsEveryMachineAndSaysHowFarEachCame) {
  const QByteArray demo = FileBytes(PARLIX_DEMO_FILE);
  const int a = StartControl(1, demo, {"--dialect", "1", "--delay", "150", "--trace"});
  const int b = StartControl(2, demo, {"--dialect", "1", "--delay", "150", "--trace"});
  const int c = StartControl(3, demo, {"--dialect", "1", "--trace"});
  const QString hall = Machines({"a COM1", "b COM2", "c COM3"});
  QProcess* p = StartRun({"fleet", hall, "write-all", PARLIX_DEMO_FILE, "--jobs", "2"});
  WaitForReplies(a, 3);
  WaitForReplies(b, 3);
  ASSERT_TRUE(Signal(*p, SIGINT));
  const CliResult r = Finished(p, 10000);
  EXPECT_EQ(r.exit, 130) << Dump(r).toStdString();
  EXPECT_TRUE(r.err.contains("parlix-cli: interrupted (Ctrl-C); every machine stopped")) << r.err.toStdString();
  // Each says how far it came: what its control stored, no row more, no row less.
  const QStringList held = HeldFor(demo, {"--dialect", "1"});
  ASSERT_EQ(held.size(), 113) << held.join(' ').toStdString();
  for (const auto& [name, control] : {std::pair{QString("a"), a}, std::pair{QString("b"), b}}) {
    EXPECT_EQ(SummaryLine(r.out, name), (name + " COM" + (name == "a" ? "1" : "2") + " 1 interrupted").toStdString());
    const auto [written, inFlight] = HowFarWritten(r.out, name, "the stop");
    ASSERT_GE(written, 0) << r.out.toStdString();
    ExpectStoredAsSaid(Taken(control, "stored"), held, written, inFlight);
  }
  EXPECT_EQ(SummaryLine(r.out, "c"), "c COM3 - not started");
  EXPECT_EQ(WholeTrace(c), "");
  const QStringList records = WholeRecords(root.path());
  ASSERT_EQ(records.size(), 2) << records.join("\n\n").toStdString();
  for (const QString& record : records)
    EXPECT_TRUE(record.endsWith("stopped before its end (window closed, link reset or changed, Ctrl-C, SIGTERM or "
                                "SIGHUP)\n  exit     130"))
        << record.toStdString();
}

// --only runs the machines named and no other; --jobs 1 runs them one after another.
TEST_F(CliFleet, OnlyAndJobsChooseWhatRunsAndHowMany) {
  const int a = StartControl(1, SmallSet(), {"--dialect", "0", "--trace"});
  const int b = StartControl(2, SmallSet(), {"--dialect", "0", "--trace"});
  const int c = StartControl(3, SmallSet(), {"--dialect", "0", "--trace"});
  const QString hall = Machines({"a COM1", "b COM2", "c COM3"});
  const CliResult r = Cli({"fleet", hall, "compare", file, "--only", "c,a", "--jobs", "1"});
  EXPECT_EQ(r.exit, 0) << Dump(r).toStdString();
  EXPECT_EQ(SummaryLine(r.out, "a"), "a COM1 0 identical");
  EXPECT_EQ(SummaryLine(r.out, "c"), "c COM3 0 identical");
  EXPECT_FALSE(r.out.contains("\nb ")) << r.out.toStdString();
  EXPECT_TRUE(r.out.endsWith("\n2 machines: 2 identical\n")) << r.out.toStdString();
  EXPECT_EQ(WholeTrace(b).count(" RX "), 0);
  // One at a time: c's first request came after a's last reply (a comes first in the file).
  const auto times = [&](int i, const char* what) {
    QStringList t;
    for (const QByteArray& line : WholeTrace(i).split('\n'))
      if (line.contains(what)) t << QString::fromLatin1(line.left(12));
    return t;
  };
  ASSERT_FALSE(times(a, " TX ").isEmpty());
  ASSERT_FALSE(times(c, " RX ").isEmpty());
  EXPECT_LE(times(a, " TX ").last(), times(c, " RX ").first());
}

// A hall needs open files: the soft limit is raised up to the hard one, and where even that
// is too small the run is refused before anything is sent, naming --jobs.
TEST_F(CliFleet, OpenFilesAreRaisedOrTheRunRefused) {
  for (int port : {1, 2, 3}) StartControl(port, SmallSet(), {"--dialect", "0"});
  const QString hall = Machines({"a COM1", "b COM2", "c COM3"});
  const auto limited = [](rlim_t soft, rlim_t hard) {
    return [soft, hard] {
      const rlimit r{soft, hard};
      ::setrlimit(RLIMIT_NOFILE, &r);
    };
  };
  const CliResult raised = Cli({"fleet", hall, "compare", file}, 60000, limited(20, 4096));
  EXPECT_EQ(raised.exit, 0) << Dump(raised).toStdString();
  EXPECT_TRUE(raised.out.endsWith("\n3 machines: 3 identical\n")) << raised.out.toStdString();

  const CliResult refused = Cli({"fleet", hall, "compare", file}, 60000, limited(20, 20));
  EXPECT_EQ(refused.exit, 3);
  EXPECT_EQ(refused.err, "parlix-cli: 3 machines at once need more open files than this system allows (20); "
                         "run fewer at once with --jobs N\n");
  EXPECT_EQ(refused.out, "");
}

// Errors found before anything is sent: the machines file, --only, OUTDIR, the set.
TEST_F(CliFleet, WhatIsWrongBeforeTheRunSendsNothing) {
  const QString hall = Machines({"a COM1", "b COM2", "a2 COM1"});
  CliResult r = Cli({"fleet", hall, "compare", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, "parlix-cli: " + hall + ": line 3: COM1 is already the device of a on line 1: two machines on "
                   "one device\n");
  Machines({"a COM1", "b COM2"});
  r = Cli({"fleet", hall, "compare", file, "--only", "x"});
  EXPECT_EQ(r.exit, 64);
  EXPECT_TRUE(r.err.startsWith("parlix-cli: --only names x, which the machines file does not hold\n\nusage:"))
      << r.err.toStdString();
  // A name --machine would not take.
  Machines({"a COM1", "diff COM2"});
  r = Cli({"fleet", hall, "compare", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, "parlix-cli: " + hall + ": line 2: \"diff\": a machine name must not be one of the words diff, "
                   "show, log, remote, push, pull, approve, drift\n");
  Machines({"a COM1", "b COM2"});
  // OUTDIR that cannot be a folder.
  ASSERT_TRUE(PutFile(root.path() + "/plain", "x"));
  r = Cli({"fleet", hall, "read-all", file, root.path() + "/plain"});
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, "parlix-cli: " + root.path() + "/plain: the folder cannot be made; nothing read\n");
  ASSERT_TRUE(PutFile(file, SmallSet(" 300")));
  r = Cli({"fleet", hall, "write-all", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.startsWith("parlix-cli: " + file + ": nothing sent to any machine; these values cannot be written: "))
      << r.err.toStdString();
}

// Two fleet runs at once on one data root, their machines ending together: every machine's
// record is in the service log, whole, with its name, device and outcome.
TEST_F(CliFleet, RecordsStayWholeWhenManyMachinesEndAtOnce) {
  QStringList hallA, hallB, names;
  for (int i = 0; i < 8; ++i) {
    const int c = StartControl(i + 1, SmallSet(), {"--dialect", "0"});
    const QString name = QStringLiteral("m%1").arg(i);
    (i < 4 ? hallA : hallB) << name + ' ' + DeviceOf(c);
    names << name;
  }
  const QString a = Machines(hallA);
  const QString b = root.path() + "/hall-b.txt";
  ASSERT_TRUE(PutFile(b, (hallB.join('\n') + '\n').toUtf8()));
  QProcess first, second;
  ASSERT_TRUE(StartCli(first, {"fleet", a, "compare", file}) && StartCli(second, {"fleet", b, "compare", file}));
  ASSERT_TRUE(first.waitForFinished(60000) && second.waitForFinished(60000));
  QString said = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(second.exitCode(), 0);
  // The two share one history: a point that finds it held by the other run waits in the
  // queue, and the run says so; nothing else is said.
  said.remove(QRegularExpression("parlix-cli: history [^\n]+: another program held it; points wait in [^\n]+\n"));
  EXPECT_FALSE(said.contains("parlix-cli: ")) << said.toStdString();
  const QRegularExpression whole(
      "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}  compare  (/dev/pts/\\d+)  dialect 0  \\(parlix-cli fleet\\)\n"
      "  machine  (m\\d)\n  file     [^\n]+\n  control  CTRL-X V1\n  snapshot [^\n]+_(m\\d)_CTRL-X_V1\\.par\n"
      "  outcome  PC \\+ STEUERUNG SIND IDENTISCH!\n  exit     0$");
  QStringList seen;
  for (const QString& record : WholeRecords(root.path())) {
    const QRegularExpressionMatch m = whole.match(record);
    ASSERT_TRUE(m.hasMatch()) << record.toStdString();
    EXPECT_EQ(m.captured(2), m.captured(3));
    EXPECT_TRUE(hallA.contains(m.captured(2) + ' ' + m.captured(1)) || hallB.contains(m.captured(2) + ' ' + m.captured(1)))
        << record.toStdString();
    seen << m.captured(2);
  }
  seen.sort();
  EXPECT_EQ(seen, names);
  // Every machine's point landed in the one history, whichever run committed it when.
  const CliResult listed = Cli({"history"});
  QStringList kept;
  for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts)) kept << line.section(' ', 0, 0);
  EXPECT_EQ(kept, names) << listed.out.toStdString() << listed.err.toStdString();
}

// Each machine keeps its points in the history under its name in the machines file, as
// --machine NAME keeps one machine's; the ordinary git client reads them. A verified
// write-all leaves one point, with what its control holds afterwards: M2 takes 102's write
// but does not keep it.
// Another program holds the history through a whole run: no machine waits for it, the run
// says once that points wait, and the next history command commits them.
TEST_F(CliFleet, HistoryHeldByAnotherProgramHoldsUpNothing) {
  UseGit();
  if (IsSkipped()) return;
  QStringList hall;
  for (int i = 0; i < 3; ++i) hall << QStringLiteral("M%1 ").arg(i) + DeviceOf(StartControl(i + 1, SmallSet(), {"--dialect", "0"}));
  const QString history = root.path() + "/history";
  ASSERT_EQ(Cli({"history", "remote", root.path() + "/office.git"}).exit, 0);  // makes the history
  QProcess holder;
  holder.start("sh", {"-c", "exec 9>\"$0\"; flock 9; echo held; exec sleep 600", history + "/.git/parlix.lock"});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  const CliResult r = Cli({"fleet", Machines(hall), "compare", file});
  EXPECT_EQ(r.exit, 0) << Dump(r).toStdString();
  EXPECT_EQ(r.err.count("points wait in " + history + "-queue"), 1) << r.err.toStdString();
  EXPECT_EQ(QDir(history + "-queue").entryList(QDir::Files).size(), 3);
  EXPECT_NE(Git({"rev-parse", "--verify", "-q", "HEAD"}).exit, 0);
  holder.kill();
  holder.waitForFinished();
  const CliResult list = Cli({"history"});
  EXPECT_EQ(list.exit, 0) << Dump(list).toStdString();
  EXPECT_EQ(list.out.count("compare"), 3) << list.out.toStdString();
  EXPECT_EQ(QDir(history + "-queue").entryList(QDir::Files).size(), 0);
}

TEST_F(CliFleet, EachMachineKeepsItsHistoryUnderItsName) {
  UseGit();
  if (IsSkipped()) return;
  const int m1 = StartControl(1, SmallSet("  240"), {"--dialect", "0"});
  const int m2 = StartControl(2, SmallSet("  230"), {"--dialect", "2", "--ignore-writes", "102"});
  const int m3 = StartControl(3, SmallSet(), {"--dialect", "2"});
  const QString hall = Machines({"M1 COM1", "M2 " + DeviceOf(m2), "M3 COM3"});
  const QString out = root.path() + "/out";
  const CliResult r = Cli({"fleet", hall, "read-all", file, out});
  ASSERT_EQ(r.exit, 0) << Dump(r).toStdString();
  EXPECT_FALSE(r.err.contains("history")) << r.err.toStdString();

  QStringList subjects = Git({"log", "--format=%s"}).out.split('\n', Qt::SkipEmptyParts);
  subjects.sort();
  EXPECT_EQ(subjects, (QStringList{"read-all M1: 5 rows changed", "read-all M2: 5 rows changed",
                                   "read-all M3: 5 rows changed"}));
  const std::pair<QString, QString> ports[] = {{"M1", "COM1 = " + DeviceOf(m1)}, {"M2", DeviceOf(m2)}, {"M3", "COM3 = " + DeviceOf(m3)}};
  for (const auto& [name, port] : ports) {
    // The point holds what its control gave, as read-all stored it.
    const QString shown = root.path() + "/shown.par";
    ASSERT_TRUE(PutFile(shown, Git({"show", "HEAD:" + name + ".par"}).out.toLatin1()));
    EXPECT_EQ(ValuesIn(shown), ValuesIn(out + "/" + name + ".par")) << name.toStdString();
    const QString message = Git({"log", "--format=%B", "--", name + ".par"}).out;
    EXPECT_TRUE(message.contains("\nMachine: " + name + "\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("\nPort: " + port + "\n")) << message.toStdString();
  }

  // The same point as the one-machine command keeps: its compare finds nothing changed.
  const CliResult one = Cli({"--port", "1", "--machine", "M1", "compare", file});
  EXPECT_EQ(one.exit, 1) << Dump(one).toStdString();
  EXPECT_EQ(Git({"log", "--format=%s", "--", "M1.par"}).out, "read-all M1: 5 rows changed\n");

  const QString changed = root.path() + "/changed.par";
  ASSERT_TRUE(PutFile(changed, SmallSet("  199").replace("0;    7", "0;    9")));
  const CliResult write = Cli({"fleet", hall, "write-all", changed, "--verify"});
  EXPECT_EQ(write.exit, 1) << Dump(write).toStdString();
  const std::tuple<QString, QString, QString> written[] = {
      {"M1", "2 rows", "199"}, {"M2", "1 row", "230"}, {"M3", "2 rows", "199"}};
  for (const auto& [name, rows, value102] : written) {
    EXPECT_EQ(Git({"log", "--format=%s", "--", name + ".par"}).out,
              "write-all " + name + ": " + rows + " changed\nread-all " + name + ": 5 rows changed\n");
    const QString point = Git({"show", "HEAD:" + name + ".par"}).out;
    EXPECT_TRUE(point.contains("AB 101 WERT B;  255;    0;    9\r\n")) << point.toStdString();
    EXPECT_TRUE(point.contains("AB 102 WERT C;  255;    0;  " + value102 + "\r\n")) << point.toStdString();
    EXPECT_TRUE(Git({"log", "-1", "--format=%B", "--", name + ".par"}).out.contains("Values: as read back after writing"));
  }
}

// A history that cannot be written is said once for the whole run and stops no machine.
TEST_F(CliFleet, HistoryThatCannotBeWrittenIsSaidOnceAndStopsNoMachine) {
  ASSERT_TRUE(PutFile(root.path() + "/history", "in the way"));
  for (int port : {1, 2, 3}) StartControl(port, SmallSet(), {"--dialect", "2"});
  const QString hall = Machines({"a COM1", "b COM2", "c COM3"});
  const CliResult r = Cli({"fleet", hall, "compare", file});
  EXPECT_EQ(r.exit, 0) << Dump(r).toStdString();
  EXPECT_TRUE(r.out.endsWith("\n3 machines: 3 identical\n")) << r.out.toStdString();
  EXPECT_EQ(r.err.count("cannot be written"), 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("parlix-cli: The history " + root.path() + "/history cannot be written: "))
      << r.err.toStdString();
}

// On a terminal each machine has a line of its own that ends in its outcome.
TEST_F(CliFleet, OnATerminalEachMachineHasALiveLine) {
  StartControl(1, SmallSet(), {"--dialect", "0"});
  StartControl(2, SmallSet("  240"), {"--dialect", "2"});
  StartControl(3, SmallSet(), {"--silent"});
  // The silent one first: it ends last, yet its line stays first.
  const QString hall = Machines({"third COM3", "first COM1", "second COM2"});
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  QProcess p;
  ASSERT_TRUE(StartCli(p, {"fleet", hall, "compare", file}, [slave] { ::dup2(slave, 2); }));
  ::close(slave);
  QByteArray shown;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown += QByteArray(buf, int(n));
  ::close(master);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_EQ(Screen(shown), (QStringList{"third   dialect ?  0/5  no answer", "first   dialect 0  5/5  identical",
                                        "second  dialect 2  5/5  1 different"}))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains("\x1b[3A")) << "drawn in place: " << shown.toStdString();
}

}  // namespace
