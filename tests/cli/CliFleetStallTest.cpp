// A fleet run beside slow work: a device server that takes its connection and then says
// nothing holds up the machine behind it alone, Ctrl-C ends that machine at once, and a
// history another program holds locked holds up no machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include "CliFleetFixture.h"
#include "support/Loopback.h"
#include "support/PtyPort.h"

namespace {

// The line a run without a terminal writes for a machine as it ends ("b  dialect 0  3/3  done").
int EndLineAt(const QString& out, const QString& name) {
  return int(out.indexOf(QRegularExpression("(^|\\n)" + name + " +dialect ")));
}

// Reads the run's progress (its standard error) into `progress` until `name`'s end line has come.
void ReadUntilEnded(QProcess& p, QString* progress, const QString& name) {
  QElapsedTimer clock;
  clock.start();
  while (EndLineAt(*progress, name) < 0 && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
    p.waitForReadyRead(50);
    *progress += QString::fromUtf8(p.readAllStandardError());
  }
}

// Machine a's summary: stopped while its port was being opened, nothing of its write sent.
bool StoppedWhileConnecting(const QString& out, const QString& dialect) {
  return out.contains(QRegularExpression("\\na +rfc2217://127\\.0\\.0\\.1:\\d+ +" + dialect +
                                         " +interrupted\\n +stopped while its port was being opened\\n +0 of 113 "
                                         "parameters written before the stop\\n"));
}

class CliFleetStall : public CliFleet {
 protected:
  // Ctrl-C to the run, and its end.
  CliResult Interrupted(QProcess* p) {
    EXPECT_TRUE(Signal(*p, SIGINT));
    const CliResult r = Finished(p, 20000);
    EXPECT_EQ(r.exit, 130) << r.out.toStdString() << r.err.toStdString();
    return r;
  }
};

// The silent server is the first machine of the file, so it is the first to open its port;
// the other machine reads its control and ends while that open still waits. Only then does
// the server go away, and the first machine ends with what the server did, not a time-out.
TEST_F(CliFleetStall, ADeviceServerThatSaysNothingHoldsUpNoOtherMachine) {
  // Never accepted from: the system takes the connection, and nothing on it is answered.
  auto silent = std::make_unique<LoopbackPeer>();
  StartControl(2, SmallSet(), {"--dialect", "0"});
  const QString hall = Machines({"a " + silent->Url("rfc2217"), "b COM2"});
  QProcess* p = StartRun({"fleet", hall, "read-all", file, root.path() + "/out"});
  QString progress;
  ReadUntilEnded(*p, &progress, "b");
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
  const CliResult r = Interrupted(p);
  EXPECT_TRUE(StoppedWhileConnecting(r.out, "-")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QRegularExpression("\\nb +COM2 +1 +interrupted\\n"))) << r.out.toStdString();
}

// Another program writing the history holds its lock for as long as this lives.
class HistoryHeld {
 public:
  explicit HistoryHeld(const QString& gitDir) {
    fd_ = ::open(QFile::encodeName(gitDir + "/parlix.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HistoryHeld() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Ctrl-C while the port of a write is still being opened, after its backup was kept: the
// machine says that nothing of the write reached the control, whatever the backup read.
TEST_F(CliFleetStall, CtrlCBeforeABackedUpWriteHasItsPortSaysNothingWasWritten) {
  const int control = StartNetworkControl(FileBytes(PARLIX_DEMO_FILE), {"--dialect", "1"}, true);
  LoopbackRelay relay(DeviceOf(control).section(':', -1).toInt());
  const QString hall = Machines({"a " + relay.Url("rfc2217")});
  QProcess* p = StartRun({"fleet", hall, "write-all", PARLIX_DEMO_FILE, "--backup"});
  // The backup reads every row over the relay's first connection; the write's connection,
  // its second, then waits unanswered.
  ASSERT_TRUE(WaitUntil([&] { return relay.Connections() == 2; }, 60000)) << relay.Connections();
  const CliResult r = Interrupted(p);
  EXPECT_TRUE(StoppedWhileConnecting(r.out, "1")) << r.out.toStdString();
}

// Every machine reads its control and ends while the history is held; the points wait for
// it and are all kept once it is let go, before the run ends.
TEST_F(CliFleetStall, AHistoryHeldByAnotherProgramHoldsUpNoMachine) {
  UseGit();
  if (IsSkipped()) return;
  for (int port : {1, 2}) StartControl(port, SmallSet(), {"--dialect", "2"});
  const QString hall = Machines({"a COM1", "b COM2"});
  // The history is there, with one point of another machine.
  const CliResult first = Cli({"--port", "1", "--machine", "x", "compare", file});
  ASSERT_EQ(first.exit, 0) << first.out.toStdString() << first.err.toStdString();
  ASSERT_EQ(Git({"rev-list", "--count", "HEAD"}).out.trimmed(), "1");

  auto held = std::make_unique<HistoryHeld>(root.path() + "/history/.git");
  ASSERT_TRUE(held->held());
  QProcess* p = StartRun({"fleet", hall, "read-all", file, root.path() + "/out"});
  QString progress;
  ReadUntilEnded(*p, &progress, "a");
  ReadUntilEnded(*p, &progress, "b");
  EXPECT_GE(EndLineAt(progress, "a"), 0) << progress.toStdString();
  EXPECT_GE(EndLineAt(progress, "b"), 0) << progress.toStdString();
  EXPECT_TRUE(QFile::exists(root.path() + "/out/a.par") && QFile::exists(root.path() + "/out/b.par"));
  EXPECT_EQ(Git({"rev-list", "--count", "HEAD"}).out.trimmed(), "1");
  held.reset();
  const CliResult r = Finished(p);
  EXPECT_EQ(r.exit, 0) << r.out.toStdString() << progress.toStdString() << r.err.toStdString();
  EXPECT_FALSE((progress + r.err).contains("history")) << (progress + r.err).toStdString();
  QStringList subjects = Git({"log", "--format=%s", "-2"}).out.split('\n', Qt::SkipEmptyParts);
  subjects.sort();
  EXPECT_EQ(subjects, (QStringList{"read-all a: 5 rows changed", "read-all b: 5 rows changed"}));
}

}  // namespace
