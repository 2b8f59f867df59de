// Two technicians' data roots and a bare repository on the local file system: what one
// pushes the other pulls, both points stay when both changed a machine, the head holds the
// later one, and a remote that refuses says why.
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "history/HistoryFixture.h"
#include "history/PointQueue.h"

namespace {

const QDateTime kStart(QDate(2024, 5, 1), QTime(8, 0, 0), Qt::OffsetFromUTC, 7200);

class SyncTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    if (IsSkipped()) return;
    a = root.path() + "/anna";
    b = root.path() + "/ben";
    remote = root.path() + "/office.git";
    ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", "-b", "main", remote}).exit, 0);
    set = ParsedSet();
  }

  // Machine `machine` read with parameter 100 at `value`, at `when`, into the history of `who`.
  QString Read(const QString& who, const QString& machine, int value, const QDateTime& when) {
    const history::Keeper::Result r = Keep(who, set, Facts(machine, TransferCommands::ReadAll,
                                                           ReadAll(set, {QByteArray::number(value), "7", "250", "OFF", "2500"}), when));
    EXPECT_TRUE(r.committed) << r.error.toStdString();
    return r.id;
  }

  history::Repository Repo(const QString& who, bool withRemote = true) {
    history::Repository repo;
    QString why;
    EXPECT_TRUE(repo.Open(who + "/history", true, &why)) << why.toStdString();
    if (withRemote) { EXPECT_TRUE(history::SetRemote(repo, remote, &why)) << why.toStdString(); }
    return repo;
  }

  history::PullResult Pull(const QString& who) {
    history::Repository repo = Repo(who);
    history::PullResult result;
    QString why;
    EXPECT_TRUE(history::Pull(repo, &result, &why)) << why.toStdString();
    return result;
  }

  int Push(const QString& who) {
    history::Repository repo = Repo(who);
    history::PushResult result;
    QString why;
    EXPECT_TRUE(history::Push(repo, &result, &why)) << why.toStdString();
    return result.sent;
  }

  // "date value" of every point of the machine, newest first.
  QStringList PointsOf(const QString& who, const QString& machine) {
    history::Repository repo = Repo(who, false);
    history::ParameterHistory values;
    QString why;
    EXPECT_TRUE(history::ParameterOverTime(repo, machine, "100", &values, &why)) << why.toStdString();
    QStringList seen;
    for (const history::ParameterValue& v : values.values)
      seen.prepend(v.point.when.toString("dd HH:mm") + " " + v.value.trimmed());
    return seen;
  }

  QByteArray HeadValue(const QString& who, const QString& machine) {
    QByteArray bytes;
    EXPECT_TRUE(Repo(who, false).LastPoint(machine, &bytes));
    ParamFile file;
    EXPECT_TRUE(ReadParamFile(bytes, &file));
    return file.entries[1].wert.trimmed();
  }

  QString a, b, remote;
  ParamFile set;
};

TEST_F(SyncTest, WhatOnePushesTheOtherPulls) {
  Read(a, "M7", 20, kStart);
  Read(a, "M7", 21, kStart.addSecs(60));
  EXPECT_EQ(Push(a), 2);
  const history::PullResult pulled = Pull(b);
  EXPECT_EQ(pulled.received, 2);
  EXPECT_EQ(pulled.replayed, 0);
  EXPECT_EQ(PointsOf(b, "M7"), PointsOf(a, "M7"));
  EXPECT_EQ(git.Git(remote, {"rev-parse", "main"}).out, git.Git(b + "/history", {"rev-parse", "HEAD"}).out);
  EXPECT_EQ(FileBytes(b + "/history/M7.par"), FileBytes(a + "/history/M7.par"));
  EXPECT_EQ(Push(a), 0);
}

struct BothSidesCase {
  const char* name;
  int annaMinutes;  // after the shared point, when each read the machine
  int benMinutes;
  const char* benMachine;
  QStringList benSees;  // M7's points at ben's after his pull, newest first
  const char* head;     // parameter 100 of M7 at the head
  int restored;
};

class BothSides : public SyncTest, public ::testing::WithParamInterface<BothSidesCase> {};

TEST_P(BothSides, NoPointIsLostAndTheHeadIsTheLaterOne) {
  const BothSidesCase& c = GetParam();
  Read(a, "M7", 20, kStart);
  Push(a);
  Pull(b);
  Read(a, "M7", 30, kStart.addSecs(60 * c.annaMinutes));
  Push(a);
  Read(b, c.benMachine, 40, kStart.addSecs(60 * c.benMinutes));

  const history::PullResult pulled = Pull(b);
  EXPECT_EQ(pulled.received, 1);
  EXPECT_EQ(pulled.replayed, 1);
  EXPECT_EQ(pulled.restored, c.restored);
  EXPECT_EQ(PointsOf(b, "M7"), c.benSees);
  EXPECT_EQ(HeadValue(b, "M7"), c.head);
  EXPECT_EQ(git.Git(b + "/history", {"status", "--porcelain"}).out, "");

  // His push is now a fast-forward, and anna's pull brings her the same history.
  EXPECT_GE(Push(b), 1);
  const history::PullResult back = Pull(a);
  EXPECT_EQ(back.replayed, 0);
  EXPECT_EQ(git.Git(a + "/history", {"rev-parse", "HEAD"}).out, git.Git(remote, {"rev-parse", "main"}).out);
  EXPECT_EQ(HeadValue(a, "M7"), c.head);
  EXPECT_EQ(git.Git(remote, {"fsck", "--strict"}).exit, 0);
}

const BothSidesCase kBothSides[] = {
    // Ben's point is replayed last and is the later one: it stays at the head.
    {"LocalPointLater", 10, 20, "M7", {"01 08:20 40", "01 08:10 30", "01 08:00 20"}, "40", 0},
    // Ben's point is replayed last but anna's is later: a commit puts hers back, as hers.
    {"RemotePointLater", 20, 10, "M7", {"01 08:20 30", "01 08:10 40", "01 08:20 30", "01 08:00 20"}, "30", 1},
    {"OtherMachines", 10, 20, "M8", {"01 08:10 30", "01 08:00 20"}, "30", 0},
};

INSTANTIATE_TEST_SUITE_P(Order, BothSides, ::testing::ValuesIn(kBothSides),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, RemotePointLaterIsNamedByTheCommitThatRestoresIt) {
  Read(a, "M7", 20, kStart);
  Push(a);
  Pull(b);
  const QString annas = Read(a, "M7", 30, kStart.addSecs(1200));
  Push(a);
  Read(b, "M7", 40, kStart.addSecs(600));
  Pull(b);
  const GitRun log = git.Git(b + "/history", {"log", "-1", "--format=%B"});
  EXPECT_TRUE(log.out.startsWith("pull M7: 1 row changed\n")) << log.out.toStdString();
  EXPECT_TRUE(log.out.contains("Values: as the later point " + annas.left(7) + " of 2024-05-01 08:20:00 by "))
      << log.out.toStdString();
}

// Both found the machine the same: ben's point, replayed on anna's, changed nothing, says so,
// and is still one of the machine's points.
TEST_F(SyncTest, ReplayedPointIsCountedAgainstItsNewParent) {
  Read(a, "M7", 20, kStart);
  Push(a);
  Pull(b);
  Read(a, "M7", 30, kStart.addSecs(600));
  Push(a);
  Read(b, "M7", 30, kStart.addSecs(1200));
  EXPECT_EQ(Pull(b).replayed, 1);
  history::Repository repo = Repo(b, false);
  QList<history::Point> points;
  QString why;
  ASSERT_TRUE(history::ListPoints(repo, "M7", &points, &why)) << why.toStdString();
  ASSERT_EQ(points.size(), 3);
  EXPECT_EQ(points[0].rowsChanged, 0);
  EXPECT_EQ(points[0].when, kStart.addSecs(1200));
  EXPECT_TRUE(git.Git(b + "/history", {"log", "-1", "--format=%s"}).out.startsWith("read-all M7: 0 rows changed"));
}

// Whether another program holds the history's write lock now (taken and let go at once
// when free: a pull that comes meanwhile waits its 50 ms and takes it).
bool LockHeld(const QString& gitDir) {
  const int fd = ::open(QFile::encodeName(gitDir + "/parlix.lock").constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// A pull that replays 1,000 points of anna's holds her history for a while; a transfer that
// ends meanwhile neither waits for it nor loses its point: the point waits in the queue and
// the pull's end commits it on top.
TEST_F(SyncTest, PointOfATransferDuringALongPullIsCommittedAtItsEnd) {
  Read(b, "M1", 10, kStart);
  ASSERT_EQ(Push(b), 1);
  // Anna's 1,000 points of M7, made with git fast-import on her history's first point.
  Read(a, "M7", 0, kStart);
  const QString annas = a + "/history";
  const QString message = git.Git(annas, {"log", "-1", "--format=%B"}).out;
  QByteArray stream;
  for (int i = 1; i < 1000; ++i) {
    const QByteArray file = HistorySet().replace("0;   25\r\n", "0;" + QByteArray::number(i % 256).rightJustified(5) + "\r\n");
    const QByteArray text = message.toUtf8();
    stream += "commit refs/heads/main\ncommitter anna <anna@pc> " + QByteArray::number(kStart.toSecsSinceEpoch() + 60 * i) +
              " +0200\ndata " + QByteArray::number(text.size()) + "\n" + text + "\n" +
              (i == 1 ? "from refs/heads/main^0\n" : "") + "M 100644 inline M7.par\ndata " +
              QByteArray::number(file.size()) + "\n" + file + "\n";
  }
  ASSERT_TRUE(PutFile(root.path() + "/points.fi", stream));
  QProcess import;
  import.setProcessEnvironment(git.env());
  import.setWorkingDirectory(annas);
  import.setStandardInputFile(root.path() + "/points.fi");
  import.start("git", {"fast-import", "--quiet"});
  ASSERT_TRUE(import.waitForFinished(60000) && import.exitCode() == 0) << import.readAllStandardError().toStdString();
  ASSERT_EQ(git.Git(annas, {"reset", "-q", "--hard"}).exit, 0);
  ASSERT_EQ(git.Git(annas, {"rev-list", "--count", "HEAD"}).out.trimmed(), "1000");

  history::Repository repo = Repo(a);
  std::atomic<bool> pulled{false};
  bool ok = false;
  history::PullResult result;
  QString why;
  std::thread pull([&] {
    ok = history::Pull(repo, &result, &why);
    pulled = true;
  });
  const QString gitDir = annas + "/.git";
  while (!pulled && !LockHeld(gitDir)) std::this_thread::yield();
  if (pulled) {
    pull.join();
    GTEST_SKIP() << "the pull ended before the transfer began";
  }
  const history::Keeper::Result point =
      Keep(a, set, Facts("M9", TransferCommands::ReadAll, ReadAll(set, {"99", "7", "250", "OFF", "2500"}), kStart));
  pull.join();
  ASSERT_TRUE(ok) << why.toStdString();
  EXPECT_EQ(result.replayed, 1000);
  // Begun while the pull held the history (for seconds, where the point takes milliseconds):
  // queued at once, not waited for.
  EXPECT_TRUE(point.queued);
  EXPECT_FALSE(point.committed);
  // Said once, as waiting, never as a failure.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("another program is writing the history; points wait in " + annas + "-queue"))
      << failures[0].toStdString();
  // The transfer's point last, on top of the replayed ones, and nothing left waiting.
  const QString newest = git.Git(annas, {"log", "-1", "--format=%s"}).out;
  EXPECT_TRUE(newest.startsWith("read-all M9: ")) << newest.toStdString();
  EXPECT_EQ(git.Git(annas, {"rev-list", "--count", "HEAD"}).out.trimmed(), "1002");
  EXPECT_TRUE(history::QueueIsEmpty(annas));
  EXPECT_EQ(HeadValue(a, "M9"), "99");
  EXPECT_EQ(HeadValue(a, "M1"), "10");
  EXPECT_EQ(git.Git(annas, {"status", "--porcelain"}).out, "");
}

TEST_F(SyncTest, PullWithoutRemoteOrFromAnEmptyOne) {
  Read(b, "M7", 20, kStart);
  history::Repository lone = Repo(b, false);
  history::PullResult result;
  QString why;
  EXPECT_FALSE(history::Pull(lone, &result, &why));
  EXPECT_EQ(why, "no remote is set (parlix-cli history remote URL)");
  history::Repository repo = Repo(b);
  ASSERT_TRUE(history::Pull(repo, &result, &why)) << why.toStdString();
  EXPECT_TRUE(result.remoteEmpty);
}

// A git server on 127.0.0.1 that runs the remote's hooks (the local transport runs none).
class GitDaemon {
 public:
  explicit GitDaemon(const QString& base, const QProcessEnvironment& env) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return;
    port_ = probe.serverPort();
    probe.close();
    daemon_.setProcessEnvironment(env);
    daemon_.start("git", {"daemon", "--listen=127.0.0.1", QString("--port=%1").arg(port_), "--base-path=" + base,
                          "--export-all", "--enable=receive-pack", "--reuseaddr", "--informative-errors", base});
    for (int i = 0; i < 100 && daemon_.state() != QProcess::NotRunning; ++i) {
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, port_);
      if (s.waitForConnected(100)) {
        ready_ = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~GitDaemon() {
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  bool ready() const { return ready_; }
  QString url(const QString& repo) const { return QString("git://127.0.0.1:%1/%2").arg(port_).arg(repo); }

 private:
  QProcess daemon_;
  quint16 port_ = 0;
  bool ready_ = false;
};

struct RefusalCase {
  const char* name;
  bool served;  // through git daemon, which runs the hooks
  std::function<void(SyncTest& t)> prepare;
  const char* said;
};

class Refusals : public SyncTest, public ::testing::WithParamInterface<RefusalCase> {
 public:
  using SyncTest::a;
  using SyncTest::b;
  using SyncTest::remote;
  QString ReadFor(const QString& who, int value) { return Read(who, "M7", value, kStart); }
  int PushFor(const QString& who) { return Push(who); }
};

TEST_P(Refusals, PushSaysWhy) {
  const RefusalCase& c = GetParam();
  c.prepare(*this);
  history::Repository repo = Repo(b);
  std::unique_ptr<GitDaemon> daemon;
  QString why;
  if (c.served) {
    daemon = std::make_unique<GitDaemon>(root.path(), git.env());
    if (!daemon->ready()) GTEST_SKIP() << "git daemon does not start on 127.0.0.1";
    ASSERT_TRUE(history::SetRemote(repo, daemon->url("office.git"), &why));
  }
  const QString before = git.Git(remote, {"rev-parse", "main"}).out;
  history::PushResult result;
  EXPECT_FALSE(history::Push(repo, &result, &why));
  EXPECT_TRUE(why.contains(c.said)) << why.toStdString();
  EXPECT_EQ(git.Git(remote, {"rev-parse", "main"}).out, before);
}

const RefusalCase kRefusals[] = {
    {"RemoteAheadOfThisCopy", false,
     [](SyncTest& t) {
       auto& r = static_cast<Refusals&>(t);
       r.ReadFor(r.a, 20);
       r.PushFor(r.a);
       r.ReadFor(r.b, 30);
     },
     "holds points that this copy does not have yet: pull first"},
    {"HookRefuses", true,
     [](SyncTest& t) {
       auto& r = static_cast<Refusals&>(t);
       ASSERT_TRUE(PutFile(r.remote + "/hooks/pre-receive", "#!/bin/sh\necho 'history is read-only today' >&2\nexit 1\n"));
       QFile::setPermissions(r.remote + "/hooks/pre-receive", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
       r.ReadFor(r.b, 30);
     },
     "refused the points: refs/heads/main: pre-receive hook declined (remote: history is read-only today)"},
};

INSTANTIATE_TEST_SUITE_P(Remotes, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
