/*
 * Tests the simulator program from two sides. ParseSimArguments is called directly to check its
 * defaults, every option and a table of rejected inputs. The built executable is run as a child
 * process with PARLIX_HOME set to a scoped data root. Those runs read the banner on standard
 * output for the link and device it names, talk to that device through PtyLine, then terminate or
 * kill the process and check what became of the link and the trace on standard error. StartSim
 * holds the environment set-up and banner parsing that the restart test repeats, and parameterised
 * suites cover noise seeds and both help options.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "PtyLine.h"
#include "platform/DataRoot.h"
#include "params/ParamFile.h"
#include "sim/SimArguments.h"
#include "sim/SimNoise.h"
#include "support/TestSupport.h"
#include "support/TestRows.h"

namespace {

TEST(SimArguments, Parse) {
  SimProgramOptions o;
  QString error;
  // With only the program name, the defaults hold: port 1, dialect 0, no file and no trace.
  ASSERT_TRUE(ParseSimArguments({"parlix-sim"}, &o, &error));
  EXPECT_EQ(o.port, 1);
  EXPECT_EQ(o.behaviour.dialect, 0);
  EXPECT_TRUE(o.file.isEmpty());
  EXPECT_FALSE(o.trace);

  // One call with every option at once: --refuse takes number or number:count, and a bare 110 gets
  // count 1 as checked below; --late takes number:value pairs; the seed 4294967295 is the largest
  // that passes, since 4294967296 is refused below.
  ASSERT_TRUE(ParseSimArguments({"parlix-sim", "--port", "4", "--file", "a.par", "--dialect", "2",
                                 "--refuse-first", "--refuse", "105:4,110,120:5", "--silent-for", "7,8",
                                 "--delay", "100", "--pieces", "3", "--piece-gap", "20", "--pace", "--chunk", "8",
                                 "--corrupt-every", "5", "--trace", "--silent", "--replace",
                                 "--late", "101:560,7:20", "--twice", "--noise", "--seed", "4294967295"},
                                &o, &error))
      << error.toStdString();
  const SimBehaviour& b = o.behaviour;
  EXPECT_EQ(o.port, 4);
  EXPECT_EQ(o.file, "a.par");
  EXPECT_EQ(b.dialect, 2);
  EXPECT_TRUE(b.refuseFirstAttempt);
  EXPECT_EQ(b.refuseNumbers, (std::map<int, int>{{105, 4}, {110, 1}, {120, 5}}));
  EXPECT_EQ(b.silentNumbers, (std::set<int>{7, 8}));
  EXPECT_EQ(b.delayMs, 100);
  EXPECT_EQ(b.pieces, 3);
  EXPECT_EQ(b.pieceGapMs, 20);
  EXPECT_TRUE(b.pace);
  EXPECT_EQ(b.paceChunk, 8);
  EXPECT_EQ(b.corruptEvery, 5);
  EXPECT_TRUE(b.silent);
  EXPECT_TRUE(o.trace);
  EXPECT_TRUE(o.replace);
  EXPECT_EQ(b.lateNumbers, (std::map<int, int>{{101, 560}, {7, 20}}));
  EXPECT_TRUE(b.twice);
  EXPECT_TRUE(b.noise);
  EXPECT_EQ(b.noiseSeed, 4294967295u);
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.listen, -1);  // a COM link, not a TCP port

  // The same options object is reused; this parse shows --telnet accepted together with --listen,
  // which the table below refuses alone.
  ASSERT_TRUE(ParseSimArguments({"parlix-sim", "--listen", "4001", "--telnet"}, &o, &error)) << error.toStdString();
  EXPECT_EQ(o.listen, 4001);
  EXPECT_TRUE(o.telnet);

  // Each list must fail with a non-empty error: dialect 3, port 0 or text, refuse 1000 and late
  // 1000:5 where 105 and 101 pass, a trailing colon or a third field, late without a colon or with
  // value 0, a seed that is not an unsigned 32-bit number, listen 65536, --listen together with
  // --port, --telnet alone, --chunk without --pace, and a chunk of 0 or 65 where 8 passes.
  const QStringList bad[] = {
      {"--dialect", "3"}, {"--port", "0"},       {"--port", "x"},   {"--refuse", "1000"},
      {"--refuse", "5:"}, {"--refuse", "5:4:1"}, {"--silent-for", "a"}, {"--pieces", "0"},
      {"--delay", "-1"},  {"--bogus"},           {"stray"},         {"--port"},
      {"--late", "101"},  {"--late", "101:0"},   {"--late", "1000:5"}, {"--late", "5:1:2"},
      {"--seed", "x"},    {"--seed", "-1"},      {"--seed", "4294967296"},
      {"--listen", "65536"}, {"--listen", "1", "--port", "2"}, {"--telnet"},
      {"--chunk", "8"}, {"--pace", "--chunk", "0"}, {"--pace", "--chunk", "65"},
  };
  // args is a copy for each iteration, so prepending the program name leaves the table as it is.
  for (QStringList args : bad) {
    args.prepend("parlix-sim");
    // The error is cleared so that a non-empty error must come from this case, not the one before.
    error.clear();
    EXPECT_FALSE(ParseSimArguments(args, &o, &error)) << args.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty()) << args.join(' ').toStdString();
  }
}

TEST(SimProgram, RunsUntilTerminatedAndRemovesItsLink) {
  ScopedDataRoot root;
  QProcess p;
  p.setProgram(PARLIX_SIM_EXE);
  p.setArguments({"--port", "2", "--dialect", "0", "--trace"});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLIX_HOME", root.path());
  // PARLIX_SHARE points to a path under the scoped root, which keeps the control from the demo
  // set, so the exchange below meets the empty control's refusal.
  env.insert("PARLIX_SHARE", root.path() + "/no-demo-set");
  p.setProcessEnvironment(env);
  p.start();
  ASSERT_TRUE(p.waitForStarted(5000));
  // Only the first chunk of standard output is read, and it must already hold the link path and
  // its target.
  ASSERT_TRUE(p.waitForReadyRead(5000));
  const QString banner = QString::fromLocal8Bit(p.readAllStandardOutput());
  const QString link = platform::PortLinkPath(2);
  EXPECT_TRUE(banner.contains(link)) << banner.toStdString();
  // The port's link is a symbolic link, and its target, the device the control opened, is also
  // printed in the banner.
  ASSERT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(banner.contains(QFileInfo(link).symLinkTarget())) << banner.toStdString();

  {
    // The line is scoped so that it is closed before the control is terminated.
    PtyLine line(platform::PortDevicePath(2));
    ASSERT_TRUE(line.isOpen());
    // Without a file and without the demo set the control holds nothing: it refuses.
    EXPECT_EQ(HexText(line.exchange(Hex("01 F0 02 50 31 30 30 05"), 2)), "F0 15");
  }
  // SIGTERM lets the control end normally with code 0 and remove its link, unlike the SIGKILL in
  // the restart test.
  p.terminate();  // SIGTERM
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFileInfo(link).isSymLink());

  const QString trace = QString::fromLocal8Bit(p.readAllStandardError());
  // With --trace each received and sent frame goes to standard error after an
  // hours:minutes:seconds.milliseconds time; \b keeps the match from ending inside a longer run of
  // hex characters.
  const QRegularExpression rx(R"(\d\d:\d\d:\d\d\.\d\d\d RX 01 F0 02 50 31 30 30 05\b)");
  const QRegularExpression tx(R"(\d\d:\d\d:\d\d\.\d\d\d TX F0 15\b)");
  EXPECT_TRUE(rx.match(trace).hasMatch()) << trace.toStdString();
  EXPECT_TRUE(tx.match(trace).hasMatch()) << trace.toStdString();
}

// Without --file the control holds the demo set installed beside the program (here the
// build tree's share/parlix/demo/), and says which.
TEST(SimProgram, HoldsTheDemoSetWithoutAFile) {
  ScopedDataRoot root;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLIX_HOME", root.path());
  // Removing PARLIX_SHARE, rather than pointing it elsewhere as the other tests do, is what lets
  // the demo set beside the program load.
  env.remove("PARLIX_SHARE");
  p.setProcessEnvironment(env);
  p.start(PARLIX_SIM_EXE, {"--port", "1", "--dialect", "1"});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(p.waitForReadyRead(5000));
  QString banner = QString::fromLocal8Bit(p.readAllStandardOutput());
  // The banner can come in several reads: up to 25 more waits of 200 ms, about 5 s, gather it
  // until "Ctrl-C" shows up.
  for (int i = 0; i < 25 && !banner.contains("Ctrl-C"); ++i) {
    p.waitForReadyRead(200);
    banner += QString::fromLocal8Bit(p.readAllStandardOutput());
  }
  ParamFile demo;
  ParamFileError error;
  ASSERT_TRUE(ReadParamFile(FileBytes(PARLIX_DEMO_FILE), &demo, &error));
  int params = 0;
  // Entries whose num is ".  " are not counted; each other entry adds true, that is 1, to the
  // expected parameter count.
  for (const ParamEntry& e : demo.entries) params += e.num != ".  ";
  const QString held = QStringLiteral("dialect 1, %1 parameters held (").arg(params);
  EXPECT_TRUE(banner.contains(held)) << banner.toStdString();
  // The held text opened a parenthesis; the demo file's path must close it.
  EXPECT_TRUE(banner.contains("/share/parlix/demo/QM52DEMO.PAR)")) << banner.toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(5000));
}

// Started with the data root of `root`; the device its banner names, or "" when it did
// not come up.
QString StartSim(QProcess& p, const ScopedDataRoot& root, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLIX_HOME", root.path());
  env.insert("PARLIX_SHARE", root.path() + "/no-demo-set");
  p.setProcessEnvironment(env);
  p.start(PARLIX_SIM_EXE, args);
  // If either wait fails, the result is empty, which callers take as the control not having come
  // up.
  if (!p.waitForStarted(5000) || !p.waitForReadyRead(5000)) return {};
  // The device comes from a "-> /dev/pts/N" line in the first output read; without a match,
  // captured(1) is empty.
  const QRegularExpression device(R"(-> (/dev/pts/\d+)\n)");
  return device.match(QString::fromLocal8Bit(p.readAllStandardOutput())).captured(1);
}

// Killed, the control leaves its link behind; the next one gets the freed pseudo-terminal
// name again and must take the link over, since its own device is what it names now.
TEST(SimProgram, RestartsAfterBeingKilledWithTheSamePseudoTerminalName) {
  ScopedDataRoot root;
  const QString link = platform::PortLinkPath(1);
  // reused becomes true only when the second control gets the very device the first one held; up
  // to 5 attempts are made to see that.
  bool reused = false;
  // Another process may take the freed name in between; then the link is merely stale.
  for (int attempt = 0; attempt < 5 && !reused; ++attempt) {
    QProcess first;
    const QString killed = StartSim(first, root, {"--dialect", "0"});
    ASSERT_FALSE(killed.isEmpty()) << first.readAllStandardError().toStdString();
    first.kill();  // SIGKILL: no chance to remove the link
    ASSERT_TRUE(first.waitForFinished(5000));
    // After SIGKILL the link still names the killed control's device.
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), killed);

    QProcess second;
    const QString device = StartSim(second, root, {"--dialect", "0"});
    if (device.isEmpty()) {
      // Another process took the freed name meanwhile: that line is alive and not the
      // control's to take. The link is cleared for the next attempt.
      second.waitForFinished(5000);
      // The second control must have quit with exactly this message, naming both the link and the
      // device it still points to.
      EXPECT_EQ(QString::fromLocal8Bit(second.readAllStandardError()).toStdString(),
                ("parlix-sim: " + link + " already names " + killed + "; stop what uses it or replace it\n").toStdString());
      QFile::remove(link);
      continue;
    }
    // A different device is no failure, only not the case sought; either way the link must now
    // name the new control's device.
    reused = device == killed;
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);
    {
      // The takeover is checked through the port's device path, which must reach the new control
      // and get the same refusal as an empty control.
      PtyLine line(platform::PortDevicePath(1));
      ASSERT_TRUE(line.isOpen());
      EXPECT_EQ(HexText(line.exchange(Hex("01 F0 02 50 31 30 30 05"), 2)), "F0 15");
    }
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(5000));
  }
  // Fails only when all 5 attempts passed without the freed name being given out again.
  EXPECT_TRUE(reused) << "the pseudo-terminal name was never given out again";
}

// A named row with the seed options appended after --noise; an empty list leaves the seed to the
// clock.
struct SeedRow : NamedRow {
  QStringList args;
};

class SimProgramNoise : public testing::TestWithParam<SeedRow> {};

// With noise the banner names the seed, the clock's unless given, and the line carries
// that seed's noise.
TEST_P(SimProgramNoise, IsThatOfThePrintedSeed) {
  ScopedDataRoot root;
  const QStringList& seedArgs = GetParam().args;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLIX_HOME", root.path());
  p.setProcessEnvironment(env);
  p.start(PARLIX_SIM_EXE, QStringList{"--noise"} + seedArgs);
  ASSERT_TRUE(p.waitForStarted(5000));
  QString banner;
  // The banner is read until "Ctrl-C" appears or 5 s pass with no output.
  while (!banner.contains("Ctrl-C") && p.waitForReadyRead(5000))
    banner += QString::fromLocal8Bit(p.readAllStandardOutput());
  // The seed is read from the banner in both rows; only with --seed 7 is its value known
  // beforehand.
  const QRegularExpressionMatch seed = QRegularExpression(R"(, noise seed (\d+);)").match(banner);
  ASSERT_TRUE(seed.hasMatch()) << banner.toStdString();
  if (!seedArgs.isEmpty()) {
    EXPECT_EQ(seed.captured(1), "7");
  }
  {
    PtyLine line(platform::PortDevicePath(1));
    ASSERT_TRUE(line.isOpen());
    // Nothing but noise comes from a control asked nothing, from the first burst on.
    const QByteArray got = line.receive(3 * SimNoise::kMaxBurst, 5000);
    // A SimNoise built from the printed seed must yield the same bursts; they are joined until at
    // least as long as what was received, then cut to that length, so a reading that stops
    // mid-burst still compares.
    SimNoise expected(seed.captured(1).toUInt());
    QByteArray noise;
    while (noise.size() < got.size()) noise += expected.burst();
    EXPECT_EQ(HexText(got), HexText(noise.left(got.size())));
  }
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(5000));
}

INSTANTIATE_TEST_SUITE_P(, SimProgramNoise,
                         testing::Values(SeedRow{"TheClocksSeed", {}}, SeedRow{"AGivenSeed", {"--seed", "7"}}),
                         RowName());

struct OptionRow : NamedRow {
  // The single argument the program is started with.
  const char* option;
};

class SimProgramHelp : public testing::TestWithParam<OptionRow> {};

TEST_P(SimProgramHelp, IsShown) {
  const char* option = GetParam().option;
  QProcess p;
  p.start(PARLIX_SIM_EXE, {QString::fromLatin1(option)});
  // Help must end the program within 5 s with exit code 0 and its usage on standard output.
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  EXPECT_TRUE(out.startsWith("Usage: parlix-sim")) << out.toStdString();
  EXPECT_TRUE(out.contains("-h, --help")) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, SimProgramHelp,
                         testing::Values(OptionRow{"ShortOption", "-h"}, OptionRow{"LongOption", "--help"}), RowName());

TEST(SimProgram, BadFileIsReportedAndNothingIsLinked) {
  ScopedDataRoot root;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLIX_HOME", root.path());
  p.setProcessEnvironment(env);
  // The missing file is in the scoped root, so the test cannot pick up a file of the same name
  // from elsewhere.
  p.start(PARLIX_SIM_EXE, {"--file", root.path() + "/missing.par"});
  ASSERT_TRUE(p.waitForFinished(5000));
  // A file that cannot be read gives exit code 2 with the file named on standard error, and no
  // link is made for port 1, the default port.
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("missing.par"));
  EXPECT_FALSE(QFileInfo(platform::PortLinkPath(1)).isSymLink());
}

}  // namespace
