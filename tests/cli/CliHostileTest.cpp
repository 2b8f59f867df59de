// parlix-cli against device servers that misbehave without end, on 127.0.0.1: every run ends
// within its limits, a stop signal ends it at once, its memory stays small (measured from
// outside the process), and in a fleet run the good machines finish as if the server were
// not there.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

#include "CliFleetFixture.h"
#include "support/HostileServer.h"
#include "support/Loopback.h"
#include "support/PtyPort.h"

namespace {

using Misdeed = HostileServer::Misdeed;

// Far above what the tool needs (some tens of MiB), far below what answers piling up for a
// server that reads nothing reach in a few seconds.
constexpr long kPeakBoundKb = 200 * 1024;

// Bytes of the control's replies that pass before the NOPs: its first answers.
constexpr int kGoodBytes = 30;

std::string Said(const CliResult& r) {
  return ("exit " + QString::number(r.exit) + "\n" + r.out + r.err).toStdString();
}

std::string SummaryLine(const QString& out, const QString& name) {
  for (const QString& line : out.split('\n'))
    if (line.startsWith(name + ' ')) return line.simplified().toStdString();
  return "<no line for " + name.toStdString() + ">";
}

class CliHostile : public CliFleet {
 protected:
  // The server that misbehaves; for NopsAfterRows with a control of dialect 2 behind it.
  HostileServer& Hostile(Misdeed misdeed) {
    int target = 0;
    if (misdeed == Misdeed::NopsAfterRows) {
      const int c = StartNetworkControl(SmallSet("  240"), {"--dialect", "2"}, false);
      target = DeviceOf(c).section(':', -1).toInt();
    }
    server_ = std::make_unique<HostileServer>(misdeed, target, target ? kGoodBytes : 0);
    return *server_;
  }

  // The run's end, its peak memory looked at from outside all the while.
  CliResult Watched(QProcess* p, long* peakKb, int timeoutMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (p->state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
      *peakKb = std::max(*peakKb, PeakResidentKb(p->processId()));
      p->waitForFinished(20);
    }
    CliResult r;
    if (p->state() != QProcess::NotRunning) return r;
    r.exit = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = QString::fromUtf8(p->readAllStandardOutput());
    r.err = QString::fromUtf8(p->readAllStandardError());
    return r;
  }

  void TearDown() override {
    server_.reset();
    CliFleet::TearDown();
  }

  std::unique_ptr<HostileServer> server_;
};

struct EndCase {
  const char* name;
  Misdeed misdeed;
  int exit;
  const char* err;  // what standard error holds
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEnds[] = {
    {"NopsAfterGoodRows", Misdeed::NopsAfterRows, 2, "STEUERUNG ANTWORTET NICHT"},
    {"OptionOfferedWithoutEnd", Misdeed::WillStorm, 2, "STEUERUNG ANTWORTET NICHT"},
    {"SubnegotiationWithoutEnd", Misdeed::EndlessSub, 2, "STEUERUNG ANTWORTET NICHT"},
    {"MindChangedWithoutEndAndNothingRead", Misdeed::ToggleStorm, 3,
     "): the device server reads none of our answers to its Telnet negotiation.\n"},
    {"FloodDuringTheStart", Misdeed::FloodDuringStart, 3, "): within 3 s no answer to the line settings.\n"},
};

class CliHostileEnds : public CliHostile, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CliHostileEnds, WithinItsLimitsAndInLittleMemory) {
  const EndCase& c = GetParam();
  HostileServer& server = Hostile(c.misdeed);
  const QString out = root.path() + "/out.par";
  QProcess* p = StartRun({"--device", server.Url(), "read-all", file, out});
  long peakKb = 0;
  const CliResult r = Watched(p, &peakKb);
  EXPECT_EQ(r.exit, c.exit) << Said(r);
  EXPECT_TRUE(r.err.contains(c.err)) << Said(r);
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, kPeakBoundKb);
  EXPECT_TRUE(server.Connections() >= 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, CliHostileEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  Misdeed misdeed;
  int signal;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase kStops[] = {
    {"CtrlCAmidNops", Misdeed::NopsAfterRows, SIGINT},
    {"SigtermAmidNops", Misdeed::NopsAfterRows, SIGTERM},
    {"CtrlCAmidAStorm", Misdeed::WillStorm, SIGINT},
    {"SigtermAmidAnEndlessSubnegotiation", Misdeed::EndlessSub, SIGTERM},
    {"CtrlCDuringTheStart", Misdeed::FloodDuringStart, SIGINT},
};

class CliHostileStops : public CliHostile, public ::testing::WithParamInterface<StopCase> {};

// Far within the limits the run would end by itself in: a stop waits for nothing.
TEST_P(CliHostileStops, EndTheRunAtOnce) {
  const StopCase& c = GetParam();
  HostileServer& server = Hostile(c.misdeed);
  QProcess* p = StartRun({"--device", server.Url(), "read-all", file, root.path() + "/out.par"});
  ASSERT_TRUE(WaitUntil([&] { return server.Misbehaving(); }, 30000));
  ASSERT_TRUE(Signal(*p, c.signal));
  const CliResult r = Finished(p, 10000);
  EXPECT_EQ(r.exit, 130) << Said(r);
  EXPECT_TRUE(r.err.contains("parlix-cli: interrupted (")) << Said(r);
}

INSTANTIATE_TEST_SUITE_P(Servers, CliHostileStops, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a connection to 127.0.0.1 `port` waits for the server's first answer (SYN_SENT).
bool ConnectingTo(int port) {
  const QString remote = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  for (const QByteArray& line : FileBytes("/proc/net/tcp").split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() > 3 && f[2] == remote.toLatin1() && f[3] == "02") return true;
  }
  return false;
}

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// A server whose queue of connections is full answers no new one: the tool's connect waits,
// and Ctrl-C ends it at once, as it ends a server's silent start.
TEST_F(CliHostile, CtrlCEndsAConnectAndAStartAtOnce) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "connect" : "start");
    LoopbackPeer silent(false, 0);
    std::vector<int> queued;
    // Connections until one is not taken any more (it is withdrawn).
    while (full && queued.size() < 8) {
      const int fd = ConnectTo(silent.port());
      pollfd w{fd, POLLOUT, 0};
      if (::poll(&w, 1, 1000) == 1) {
        queued.push_back(fd);
        continue;
      }
      ::close(fd);
      break;
    }
    ASSERT_FALSE(ConnectingTo(silent.port()));
    QProcess* p = StartRun({"--device", silent.Url("rfc2217"), "read-all", file, root.path() + "/out.par"});
    if (full)
      ASSERT_TRUE(WaitUntil([&] { return ConnectingTo(silent.port()); }, 10000));
    else
      ASSERT_TRUE(silent.ConnectionWaiting(10000));
    ASSERT_TRUE(Signal(*p, SIGINT));
    const CliResult r = Finished(p, 10000);
    EXPECT_EQ(r.exit, 130) << Said(r);
    EXPECT_EQ(r.err, "parlix-cli: interrupted (Ctrl-C); nothing stored\n") << Said(r);
    for (int fd : queued) ::close(fd);
  }
}

struct FleetCase {
  const char* name;
  Misdeed misdeed;
  const char* result;  // the hostile machine's in the summary
};

void PrintTo(const FleetCase& c, std::ostream* os) { *os << c.name; }

const FleetCase kFleets[] = {
    {"NopsAfterGoodRows", Misdeed::NopsAfterRows, "no answer"},
    {"MindChangedWithoutEndAndNothingRead", Misdeed::ToggleStorm, "port error"},
};

class CliHostileFleet : public CliHostile, public ::testing::WithParamInterface<FleetCase> {};

// Three good machines and one hostile server: the good ones are read whole, the server's
// machine ends as it would alone, and the run stays small.
TEST_P(CliHostileFleet, TheGoodMachinesFinish) {
  const FleetCase& c = GetParam();
  HostileServer& server = Hostile(c.misdeed);
  QStringList lines;
  for (int port : {2, 3, 4}) {
    StartControl(port, SmallSet(), {"--dialect", "0"});
    lines << QStringLiteral("good%1 COM%1").arg(port);
  }
  lines << "bad " + server.Url();
  QProcess* p = StartRun({"fleet", Machines(lines), "read-all", file, root.path() + "/out"});
  long peakKb = 0;
  const CliResult r = Watched(p, &peakKb);
  for (int port : {2, 3, 4})
    EXPECT_EQ(SummaryLine(r.out, QStringLiteral("good%1").arg(port)), QStringLiteral("good%1 COM%1 0 done").arg(port).toStdString())
        << Said(r);
  EXPECT_TRUE(QString::fromStdString(SummaryLine(r.out, "bad")).endsWith(c.result)) << Said(r);
  EXPECT_LT(peakKb, kPeakBoundKb);
  for (int port : {2, 3, 4}) EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/out/good%1.par").arg(port)));
}

INSTANTIATE_TEST_SUITE_P(Servers, CliHostileFleet, ::testing::ValuesIn(kFleets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
