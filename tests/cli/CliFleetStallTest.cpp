// A fleet run beside a device server that takes its connection and then says nothing: the
// machine behind it waits for itself alone, and Ctrl-C ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include "CliFleetFixture.h"
#include "support/Loopback.h"

namespace {

// The line a run without a terminal writes for a machine as it ends ("b  dialect 0  3/3  done").
int EndLineAt(const QString& out, const QString& name) {
  return int(out.indexOf(QRegularExpression("(^|\\n)" + name + " +dialect ")));
}

// Reads the run's progress (its standard error) until `name`'s end line has come.
QString OutputUntilEnded(QProcess& p, const QString& name) {
  QString out;
  QElapsedTimer clock;
  clock.start();
  while (EndLineAt(out, name) < 0 && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
    p.waitForReadyRead(50);
    out += QString::fromUtf8(p.readAllStandardError());
  }
  return out;
}

class CliFleetStall : public CliFleet {};

// The silent server is the first machine of the file, so it is the first to open its port;
// the other machine reads its control and ends while that open still waits. Only then does
// the server go away, and the first machine ends with what the server did, not a time-out.
TEST_F(CliFleetStall, ADeviceServerThatSaysNothingHoldsUpNoOtherMachine) {
  // Never accepted from: the system takes the connection, and nothing on it is answered.
  auto silent = std::make_unique<LoopbackPeer>();
  StartControl(2, SmallSet(), {"--dialect", "0"});
  const QString hall = Machines({"a " + silent->Url("rfc2217"), "b COM2"});
  QProcess* p = StartRun({"fleet", hall, "read-all", file, root.path() + "/out"});
  QString progress = OutputUntilEnded(*p, "b");
  ASSERT_GE(EndLineAt(progress, "b"), 0) << progress.toStdString();
  EXPECT_LT(EndLineAt(progress, "a"), 0) << "a ended before b:\n" << progress.toStdString();
  silent.reset();  // resets the connection it never took
  const CliResult r = Finished(p);
  progress += r.err;
  const QString& out = r.out;
  EXPECT_EQ(r.exit, 3) << out.toStdString() << progress.toStdString();
  EXPECT_GT(EndLineAt(progress, "a"), EndLineAt(progress, "b")) << progress.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("\\nb +COM2 +0 +done\\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("\\na +rfc2217://127\\.0\\.0\\.1:\\d+ +- +port error\\n +.*closed the "
                                              "connection at once")))
      << out.toStdString();
  EXPECT_TRUE(QFile::exists(root.path() + "/out/b.par"));
  EXPECT_FALSE(QFile::exists(root.path() + "/out/a.par"));
}

// Ctrl-C while a machine's port is still being opened: that machine stops at once, says so,
// and the others stop as they would.
TEST_F(CliFleetStall, CtrlCWhileAPortIsBeingOpenedStopsThatMachineAtOnce) {
  LoopbackPeer silent;
  const int b = StartControl(2, FileBytes(PARLIX_DEMO_FILE),
                             {"--dialect", "1", "--delay", "150", "--trace"});
  const QString hall = Machines({"a " + silent.Url("rfc2217"), "b COM2"});
  QProcess* p = StartRun({"fleet", hall, "write-all", PARLIX_DEMO_FILE});
  WaitForReplies(b, 3);
  ASSERT_TRUE(Signal(*p, SIGINT));
  const CliResult r = Finished(p, 20000);
  EXPECT_EQ(r.exit, 130) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QRegularExpression("\\na +rfc2217://127\\.0\\.0\\.1:\\d+ +- +interrupted\\n +stopped "
                                                "while its port was being opened\\n +0 of 113 parameters written "
                                                "before the stop\\n")))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QRegularExpression("\\nb +COM2 +1 +interrupted\\n"))) << r.out.toStdString();
}

}  // namespace
