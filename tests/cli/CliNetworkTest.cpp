// parlix-cli reaching the simulated control through ser2net, the device server users run, on
// the loopback address: the same frames, outcomes and files as over the local line, and
// every way the server can fail the run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "CliProgramFixture.h"
#include "platform/DataRoot.h"
#include "support/Loopback.h"
#include "support/PtyPort.h"
#include "support/Ser2net.h"

namespace {

// The frames the simulated control received and sent, without their times.
QStringList Frames(const QByteArray& trace) {
  QStringList frames;
  for (const QByteArray& line : trace.split('\n')) {
    const QString text = QString::fromUtf8(line).section(' ', 1);
    if (text.startsWith("RX ") || text.startsWith("TX ")) frames << text;
  }
  return frames;
}

class CliNetwork : public CliProgram {
 protected:
  void TearDown() override {
    server.Stop();
    StopSim();
    CliProgram::TearDown();
  }

  // A control of `dialect` holding `set` on COM1, tracing every frame into a file.
  void StartTracedSim(int dialect, const QByteArray& set, const QStringList& more = {}) {
    const QString simFile = root.path() + "/sim.par";
    ASSERT_TRUE(PutFile(simFile, set));
    sim = std::make_unique<QProcess>();
    sim->setProgram(PARLIX_SIM_EXE);
    sim->setArguments(QStringList{"--port", "1", "--file", simFile, "--dialect", QString::number(dialect), "--trace"} +
                      more);
    sim->setProcessEnvironment(env_);
    sim->setStandardErrorFile(traceFile());
    sim->start();
    ASSERT_TRUE(sim->waitForStarted(5000));
    ASSERT_TRUE(sim->waitForReadyRead(5000));
  }
  void StopSim() {
    if (!sim) return;
    sim->terminate();
    sim->waitForFinished(5000);
  }
  QString traceFile() const { return root.path() + "/trace.txt"; }
  // The frames traced since the last call.
  QStringList NewFrames() {
    const QStringList all = Frames(FileBytes(traceFile()));
    const QStringList fresh = all.mid(seen_);
    seen_ = all.size();
    return fresh;
  }
  // ser2net on COM1's pseudo-terminal.
  void StartServer(const QList<Ser2net::Port>& ports) {
    QString why;
    ASSERT_TRUE(server.Start(root.path(), platform::PortDevicePath(1), ports, &why)) << why.toStdString();
  }

  std::unique_ptr<QProcess> sim;
  Ser2net server;
  int seen_ = 0;
};

struct NetCase {
  const char* name;
  int dialect;
  Ser2net::Port port;
};

const NetCase kNetCases[] = {
    {"Dialect0Rfc2217", 0, {"telnet(rfc2217)"}},
    {"Dialect0Socket", 0, {""}},
    {"Dialect1Rfc2217", 1, {"telnet(rfc2217)"}},
    {"Dialect1Socket", 1, {""}},
    {"Dialect2Rfc2217", 2, {"telnet(rfc2217)"}},
    {"Dialect2Socket", 2, {""}},
    {"Dialect2Rfc2217OnIpv6", 2, {"telnet(rfc2217)", "::1"}},
};

class CliThroughSer2net : public CliNetwork, public ::testing::WithParamInterface<NetCase> {};

TEST_P(CliThroughSer2net, GivesTheSameFramesOutcomesAndFilesAsTheLocalLine) {
  const NetCase& c = GetParam();
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(c.dialect))));
  StartTracedSim(c.dialect, SmallSet("  240", ControlOf(c.dialect)));
  StartServer({c.port});
  const QString url = server.Url();

  // The compare finds 102; the read-all stores the control's set; the write puts FILE's back.
  const QStringList commands[] = {{"compare", file}, {"read-all", file, "OUT"}, {"write-all", file, "--verify"}};
  for (const QStringList& command : commands) {
    SCOPED_TRACE(command.join(' ').toStdString());
    ASSERT_TRUE(server.Released()) << "ser2net still holds the line";
    QStringList args = command;
    args.replaceInStrings("OUT", root.path() + "/local.par");
    const CliResult local = Cli(QStringList{"--port", "1"} + args);
    const QStringList localFrames = NewFrames();
    args = command;
    args.replaceInStrings("OUT", root.path() + "/net.par");
    const CliResult net = Cli(QStringList{"--device", url} + args);
    const QStringList netFrames = NewFrames();

    EXPECT_EQ(net.exit, local.exit) << net.err.toStdString();
    EXPECT_EQ(net.out, local.out);
    EXPECT_EQ(net.err, local.err);
    EXPECT_FALSE(localFrames.isEmpty());
    EXPECT_EQ(netFrames, localFrames);
  }
  EXPECT_EQ(FileBytes(root.path() + "/net.par"), FileBytes(root.path() + "/local.par"));
}

INSTANTIATE_TEST_SUITE_P(Forms, CliThroughSer2net, ::testing::ValuesIn(kNetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliNetwork, ServerGoneMidRunEndsTheCommandAndTheNextConnectsAgain) {
  // Slow answers, so that the server can go while rows are still to come.
  StartTracedSim(2, SmallSet("  240"), {"--delay", "150"});
  StartServer({{"telnet(rfc2217)"}});
  const QString url = server.Url();
  const QString out = root.path() + "/out.par";

  QProcess cli;
  cli.setProgram(PARLIX_CLI_EXE);
  cli.setArguments({"--json", "--device", url, "read-all", file, out});
  cli.setProcessEnvironment(env_);
  cli.start();
  // Two answers given (the first command of dialect 0 went unanswered).
  ASSERT_TRUE(WaitUntil([&] { return Frames(FileBytes(traceFile())).filter(QRegularExpression("^TX ")).size() >= 2; }, 20000));
  server.Stop();
  ASSERT_TRUE(cli.waitForFinished(20000));
  EXPECT_EQ(cli.exitCode(), 3);
  const QString err = QString::fromUtf8(cli.readAllStandardError());
  // A server that ends with our bytes unread resets the connection instead of closing it.
  const QString prefix = "parlix-cli: COM1 (" + url + "): ";
  EXPECT_TRUE(err.startsWith(prefix + "the device server closed the connection") ||
              err.startsWith(prefix + "connection to the device server lost: Connection reset by peer"))
      << err.toStdString();
  // Nothing reported as done: no file stored, the rows read so far named, the end a port error.
  EXPECT_FALSE(QFile::exists(out));
  const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
  const QJsonArray phases = doc["phases"].toArray();
  ASSERT_EQ(phases.size(), 1);
  EXPECT_EQ(phases[0].toObject()["result"].toString(), "port-error");
  const QJsonArray rows = phases[0].toObject()["rows"].toArray();
  EXPECT_GE(rows.size(), 1);
  EXPECT_LT(rows.size(), 5);

  // The server back on its port: the next command connects afresh.
  StartServer({{"telnet(rfc2217)", "127.0.0.1", server.port()}});
  const CliResult again = Cli({"--device", url, "read-all", file, out});
  EXPECT_EQ(again.exit, 0) << again.err.toStdString();
  EXPECT_TRUE(QFile::exists(out));
}

TEST_F(CliNetwork, RefusalsNameTheAddressAndWhy) {
  StartTracedSim(2, SmallSet("  240"));
  // A Telnet port without the COM port option, a raw port that one client holds, and an
  // RFC 2217 port.
  StartServer({{"telnet"}, {""}, {"telnet(rfc2217)"}});
  const int unused = FreeTcpPort();

  struct Row {
    QString url;
    bool held;  // another client holds the port
    QString error;
  };
  const Row rows[] = {
      {QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port(0)), false,
       "the device server does not take the COM port option (RFC 2217); for a raw TCP port use a socket:// address."},
      {QStringLiteral("socket://127.0.0.1:%1").arg(server.port(1)), true,
       "the device server refused the port: Port already in use."},
      {QStringLiteral("socket://127.0.0.1:%1").arg(server.port(2)), false,
       QStringLiteral("the device server speaks Telnet, not raw TCP: use rfc2217://127.0.0.1:%1.").arg(server.port(2))},
      {QStringLiteral("socket://127.0.0.1:%1").arg(unused), false,
       QStringLiteral("nothing listens on 127.0.0.1 port %1 (Connection refused)").arg(unused)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url.toStdString());
    ASSERT_TRUE(server.Released());
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (row.held) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(server.port(1)));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::connect(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    const CliResult r = Cli({"--device", row.url, "read-all", file, root.path() + "/out.par"});
    ::close(other);
    EXPECT_EQ(r.exit, 3);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err.toStdString(), Lines({"parlix-cli: COM1 (" + row.url + "): " + row.error}).toStdString());
  }
  // Nothing reached the control.
  EXPECT_TRUE(NewFrames().isEmpty());
}

// parlix-sim --listen plays the device server itself: raw and RFC 2217, one client at a time.
TEST_F(CliNetwork, SimulatedControlOnATcpPortServesOneClientAtATime) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "rfc2217" : "socket");
    QProcess listener;
    listener.setProgram(PARLIX_SIM_EXE);
    const QString simFile = root.path() + "/sim.par";
    ASSERT_TRUE(PutFile(simFile, SmallSet("  240")));
    listener.setArguments(QStringList{"--listen", "0", "--file", simFile, "--dialect", "2"} +
                          (telnet ? QStringList{"--telnet"} : QStringList{}));
    listener.setProcessEnvironment(env_);
    listener.start();
    ASSERT_TRUE(listener.waitForReadyRead(5000));
    // "rfc2217://127.0.0.1:P (and [::1]:P) -> /dev/pts/N"
    const QString url = QString::fromUtf8(listener.readLine()).section(' ', 0, 0);
    ASSERT_TRUE(url.startsWith(telnet ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:")) << url.toStdString();

    const QString out = root.path() + "/out.par";
    const CliResult r = Cli({"--device", url, "read-all", file, out});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(FileBytes(out).contains("AB 102 WERT C;  255;    0;  240"));

    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(url.section(':', -1).toInt()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // That client came first; the tool comes second.
    const CliResult refused = Cli({"--device", url, "compare", file});
    EXPECT_EQ(refused.exit, 3);
    EXPECT_EQ(refused.err, Lines({"parlix-cli: COM1 (" + url + "): the device server refused the port: Port already in use."}));
    ::close(held);
    listener.terminate();
    listener.waitForFinished(5000);
  }
}

}  // namespace
