// The port on COM1 bound to a device server's address, against servers the tests play by
// hand on the loopback addresses: the bytes on the wire, what the program is given, and
// every way the server can say no.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <thread>

#include "serial/SerialDevices.h"
#include "serial/SerialPort.h"
#include "serial/Telnet.h"
#include "support/Loopback.h"
#include "support/Rfc2217Replies.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

QByteArray Sub(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return QByteArray::fromStdString(telnet::Subnegotiation(telnet::kComPort, s));
}

QByteArray AllByteValues() {
  QByteArray b;
  for (int i = 0; i < 256; ++i) b.append(char(i));
  return b;
}

// A dialect 1/2 control answers 25 for parameter 100; on a Telnet stream its 0xFF is doubled.
const QByteArray kValueReply = Bytes({0x01, 0xFF, 0x02, 0x50, 0x46, 0x46, 0x31, 0x30, 0x30, 0x3D, 0x31, 0x39, 0x03, 0xAA});
const QByteArray kValueReplyOnWire =
    Bytes({0x01, 0xFF, 0xFF, 0x02, 0x50, 0x46, 0x46, 0x31, 0x30, 0x30, 0x3D, 0x31, 0x39, 0x03, 0xAA});

using rfc2217replies::kGreeting;
using rfc2217replies::kRtsOn;
using rfc2217replies::kSettingsTaken;

// Plays a device server on its own thread while the port, on the test's thread, connects.
class Server {
 public:
  explicit Server(std::function<void(LoopbackPeer&)> script, bool ipv6 = false) : peer(ipv6) {
    thread_ = std::thread([this, script] {
      if (peer.Accept()) script(peer);
    });
  }
  ~Server() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  LoopbackPeer peer;

 private:
  std::thread thread_;
};

// ser2net's greeting, then our settings taken as asked; what the client said is kept.
std::function<void(LoopbackPeer&)> AgreeingServer(QByteArray* heard) {
  return [heard](LoopbackPeer& p) {
    p.Send(kGreeting);
    *heard = p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
    p.Send(kSettingsTaken);
  };
}

class NetworkPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serialhooks::SetErrorReporter(
        [this](const std::exception& e, int) { reported << QString::fromUtf8(e.what()); });
    port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
      for (int i = 0; i < count; ++i) got.append(char(p->ReceiveByte()));
    };
  }
  void TearDown() override {
    serialhooks::SetErrorReporter(nullptr);
    EXPECT_TRUE(reported.isEmpty()) << reported.join("; ").toStdString();
  }
  void Use(const QString& url) {
    QString why;
    ASSERT_TRUE(serialdevices::BindPort(1, url, &why)) << why.toStdString();
    port.SetComNumber(1);
  }
  void SendAll(const QByteArray& bytes) {
    for (char b : bytes) port.SendByte(uint8_t(b));
  }
  // The text of the error the call raises, or "" when it raises none.
  static std::string Raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  ScopedDataRoot root;
  TSerialPort port;
  QByteArray got;
  QStringList reported;
};

TEST_F(NetworkPortTest, RawLineCarriesEveryByteValueBothWays) {
  LoopbackPeer server;
  Use(server.Url("socket"));
  port.SetOpen(true);
  ASSERT_TRUE(server.Accept());
  // A greeting before anything was asked answers nothing and never reaches the program.
  ASSERT_TRUE(server.Send("hello"));
  RunEventsFor(100);
  SendAll(AllByteValues());
  EXPECT_EQ(server.Read(256).toHex(), AllByteValues().toHex());
  ASSERT_TRUE(server.Send(AllByteValues()));
  EXPECT_TRUE(WaitUntil([&] { return got.size() >= 256; }));
  EXPECT_EQ(got.toHex(), AllByteValues().toHex());
}

TEST_F(NetworkPortTest, Rfc2217SetsTheLineThenDoublesAndUndoublesEveryFf) {
  QByteArray heard;
  Server server(AgreeingServer(&heard));
  Use(server.peer.Url("rfc2217"));
  port.SetOpen(true);
  server.Join();
  // The option and binary transfer asked for, SGA taken, ECHO declined; then 9600 Bd, 8 data
  // bits, no parity, 1 stop bit, no flow control, DTR and RTS on.
  EXPECT_EQ(heard.toHex(' '),
            (Bytes({0xFF, 0xFB, 0x2C, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFE,
                    0x01}) +
             Sub({1, 0, 0, 0x25, 0x80}) + Sub({2, 8}) + Sub({3, 1}) + Sub({4, 1}) + Sub({5, 1}) + Sub({5, 8}) + kRtsOn)
                .toHex(' '));

  SendAll(kValueReply);
  EXPECT_EQ(server.peer.Read(kValueReplyOnWire.size()).toHex(' '), kValueReplyOnWire.toHex(' '));
  // Notifications and negotiations amid the data are taken out and answered.
  ASSERT_TRUE(server.peer.Send(kValueReplyOnWire.left(6) + Sub({107, 0x30}) + Bytes({0xFF, 0xFD, 0x01}) +
                               kValueReplyOnWire.mid(6)));
  EXPECT_TRUE(WaitUntil([&] { return got.size() >= kValueReply.size(); }));
  EXPECT_EQ(got.toHex(' '), kValueReply.toHex(' '));
  EXPECT_EQ(server.peer.Read(3).toHex(' '), "ff fc 01");  // WONT ECHO
}

TEST_F(NetworkPortTest, NamesAndIpv6AddressesReachTheServer) {
  // localhost is 127.0.0.1 everywhere (it may be ::1 as well).
  const std::pair<QString, bool> hosts[] = {
      {"127.0.0.1", false}, {"localhost", false}, {"[::1]", true}, {"[::1%1]", true}};
  for (const auto& [host, ipv6] : hosts) {
    {
      SCOPED_TRACE(host.toStdString());
      LoopbackPeer server(ipv6);
      if (server.port() == 0) {
        ADD_FAILURE() << "this machine has no " << host.toStdString() << " to listen on";
        continue;
      }
      Use("socket://" + host + ":" + QString::number(server.port()));
      port.SetOpen(true);
      ASSERT_TRUE(server.Accept());
      SendAll("x");
      EXPECT_EQ(server.Read(1), "x");
      port.SetOpen(false);
    }
  }
}

struct RefusalCase {
  const char* name;
  const char* scheme;
  std::function<void(LoopbackPeer&)> script;  // none: nobody listens
  QString text;                              // %1: the port
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase kRefusals[] = {
    {"NobodyListens", "socket", nullptr, "nothing listens on 127.0.0.1 port %1 (Connection refused)"},
    {"PortHeldByAnotherClient", "socket",
     [](LoopbackPeer& p) {
       p.Send("Port already in use\r\n");
       p.CloseClient();
     },
     "the device server refused the port: Port already in use"},
    {"PortHeldOnATelnetPort", "rfc2217",
     [](LoopbackPeer& p) {
       p.Send(kGreeting + "Port's device already in use\r\n");
       p.CloseClient();
     },
     "the device server refused the port: Port's device already in use"},
    // Its greeting's last option byte is a ',' and no part of its words.
    {"PortHeldOnATelnetPortAskedForRawBytes", "socket",
     [](LoopbackPeer& p) {
       p.Send(kGreeting + "Port already in use\r\n");
       p.CloseClient();
     },
     "the device server refused the port: Port already in use"},
    {"TelnetPortAskedForRawBytes", "socket",
     [](LoopbackPeer& p) {
       p.Send(kGreeting);
       p.ReadUntil([](const QByteArray&) { return false; }, 1000);
     },
     "the device server speaks Telnet, not raw TCP: use rfc2217://127.0.0.1:%1"},
    {"ClosedAtOnceWithoutAWord", "socket", [](LoopbackPeer& p) { p.CloseClient(); },
     "the device server closed the connection at once"},
    {"OptionRefused", "rfc2217", [](LoopbackPeer& p) { p.Send(Bytes({0xFF, 0xFE, 0x2C})); },
     "the device server does not take the COM port option (RFC 2217); for a raw TCP port use a socket:// address"},
    {"SpeedNotTaken", "rfc2217",
     [](LoopbackPeer& p) {
       p.Send(kGreeting);
       p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
       p.Send(Sub({101, 0, 1, 0xC2, 0x00}));
       p.ReadUntil([](const QByteArray&) { return false; }, 1000);
     },
     "the device server set the line to 115200 Bd instead of 9600 Bd"},
    {"RawServerSaysNothing", "rfc2217",
     [](LoopbackPeer& p) { p.ReadUntil([](const QByteArray&) { return false; }, 4000); },
     "within 3 s no answer to the COM port option (RFC 2217); for a raw TCP port use a socket:// address"},
};

// Each refusal raised by the open itself, and by the open that takes a line opened ahead.
class NetworkRefusalTest : public NetworkPortTest,
                           public ::testing::WithParamInterface<std::tuple<RefusalCase, bool>> {};

TEST_P(NetworkRefusalTest, OpenFailsWithTheReasonAndLeavesThePortClosed) {
  const RefusalCase& c = std::get<0>(GetParam());
  const bool ahead = std::get<1>(GetParam());
  std::unique_ptr<Server> server;
  int number = FreeTcpPort();
  if (c.script) {
    server = std::make_unique<Server>(c.script);
    number = server->peer.port();
  }
  Use(QStringLiteral("%1://127.0.0.1:%2").arg(c.scheme).arg(number));
  if (ahead) {
    bool ended = false;
    port.OpenAhead([&] { ended = true; });
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 10000));
    EXPECT_FALSE(port.Open());
  }
  std::string raised = Raised([&] { port.SetOpen(true); });
  if (raised.empty() && std::string(c.scheme) == "socket") {
    // Its words came after the open's short look for them (a loaded machine): the first use
    // tells them instead.
    ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }));
    raised = Raised([&] { SendAll("x"); });
  }
  EXPECT_EQ(raised, c.text.arg(number).toStdString());
  EXPECT_FALSE(port.Open());
}

INSTANTIATE_TEST_SUITE_P(Servers, NetworkRefusalTest, ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ahead" : "");
                         });

// Back-to-back commands over a slow link: the server has not yet seen our close when the
// next connection comes, and refuses it; that one is asked again, within the connect limit.
// Opened ahead or not, the same.
TEST_F(NetworkPortTest, AServerThatHasNotSeenOurCloseYetIsAskedAgain) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "at once");
    QByteArray first, third, data;
    Server server([&](LoopbackPeer& p) {
      AgreeingServer(&first)(p);
      p.ClientHungUp();
      if (!p.Accept()) return;
      p.Send(kGreeting + "Port already in use\r\n");
      p.CloseClient();
      if (!p.Accept()) return;
      AgreeingServer(&third)(p);
      data = p.Read(1);
    });
    Use(server.peer.Url("rfc2217"));
    port.SetOpen(true);
    port.SetOpen(false);
    if (ahead) {
      bool ended = false;
      port.OpenAhead([&] { ended = true; });
      ASSERT_TRUE(WaitUntil([&] { return ended; }, 10000));
    }
    EXPECT_EQ(Raised([&] { port.SetOpen(true); }), "");
    SendAll("x");
    server.Join();
    EXPECT_EQ(data, "x");
    EXPECT_TRUE(third.contains(kRtsOn));
    port.SetOpen(false);
  }
}

// A port held by another client is refused at once, without asking again.
TEST_F(NetworkPortTest, APortHeldByAnotherClientIsNotAskedAgain) {
  Server server([](LoopbackPeer& p) {
    p.Send(kGreeting + "Port already in use\r\n");
    p.CloseClient();
  });
  Use(server.peer.Url("rfc2217"));
  EXPECT_EQ(Raised([&] { port.SetOpen(true); }), "the device server refused the port: Port already in use");
  server.Join();
  EXPECT_FALSE(server.peer.ConnectionWaiting(300));
}

// A line opened ahead: the event loop runs on while the server takes its time, and the open
// that follows takes that line, settings and all, without connecting again.
TEST_F(NetworkPortTest, OpenAheadLeavesTheEventLoopFreeAndTheOpenTakesItsLine) {
  std::atomic<bool> answer{false};
  QByteArray heard;
  Server server([&](LoopbackPeer& p) {
    p.Send(kGreeting);
    heard = p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
    while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p.Send(kSettingsTaken);
  });
  Use(server.peer.Url("rfc2217"));
  bool ended = false, ticked = false;
  port.OpenAhead([&] { ended = true; });
  QTimer::singleShot(0, [&] { ticked = true; });
  ASSERT_TRUE(WaitUntil([&] { return ticked; }));
  EXPECT_FALSE(ended);
  EXPECT_FALSE(port.Open());
  answer = true;
  ASSERT_TRUE(WaitUntil([&] { return ended; }, 10000));
  server.Join();
  EXPECT_TRUE(heard.contains(kRtsOn));
  port.SetOpen(true);
  EXPECT_TRUE(port.Open());
  SendAll(kValueReply);
  EXPECT_EQ(server.peer.Read(kValueReplyOnWire.size()).toHex(' '), kValueReplyOnWire.toHex(' '));
  ASSERT_TRUE(server.peer.Send(kValueReplyOnWire));
  EXPECT_TRUE(WaitUntil([&] { return got.size() >= kValueReply.size(); }));
  EXPECT_EQ(got.toHex(' '), kValueReply.toHex(' '));
}

// An open made while the same line is still being opened ahead waits for that line and
// takes it: the server sees one connection, however long it takes to answer.
TEST_F(NetworkPortTest, OpenWhileTheLineIsOpenedAheadTakesThatLine) {
  std::atomic<bool> settingsHeard{false};
  Server server([&](LoopbackPeer& p) {
    p.Send(kGreeting);
    p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
    settingsHeard = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the open waits meanwhile
    p.Send(kSettingsTaken);
  });
  Use(server.peer.Url("rfc2217"));
  bool ended = false;
  port.OpenAhead([&] { ended = true; });
  ASSERT_TRUE(WaitUntil([&] { return settingsHeard.load(); }));
  EXPECT_EQ(Raised([&] { port.SetOpen(true); }), "");
  EXPECT_TRUE(port.Open());
  server.Join();
  SendAll("x");
  EXPECT_EQ(server.peer.Read(1), QByteArray("x"));
  RunEventsFor(20);
  EXPECT_FALSE(ended) << "the open took the line; nobody waits for it any more";
}

// An open after an open ahead of the same line was given up connects only once that one has
// let its line go: a device held by one client at a time is not asked twice at once. The
// next open made here, or ahead again.
TEST_F(NetworkPortTest, OpenAfterAnOpenAheadGivenUpWaitsUntilItsLineHasGone) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "opened ahead again" : "opened here");
    std::atomic<bool> settingsHeard{false}, secondWhileFirstOpening{true};
    Server server([&](LoopbackPeer& p) {
      p.Send(kGreeting);
      p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
      settingsHeard = true;
      secondWhileFirstOpening = p.ConnectionWaiting(300);
      p.Send(kSettingsTaken);
      p.ClientHungUp();
      if (!p.Accept()) return;
      p.Send(kGreeting);
      p.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
      p.Send(kSettingsTaken);
    });
    Use(server.peer.Url("rfc2217"));
    port.OpenAhead([] {});
    ASSERT_TRUE(WaitUntil([&] { return settingsHeard.load(); }));
    port.SetOpen(false);
    if (ahead) {
      bool ended = false;
      port.OpenAhead([&] { ended = true; });
      ASSERT_TRUE(WaitUntil([&] { return ended; }));
    }
    EXPECT_EQ(Raised([&] { port.SetOpen(true); }), "");
    EXPECT_TRUE(port.Open());
    server.Join();
    EXPECT_FALSE(secondWhileFirstOpening);
    SendAll("x");
    EXPECT_EQ(server.peer.Read(1), QByteArray("x"));
    port.SetOpen(false);
  }
}

// An open ahead that nobody waits for any more (the port closed, or gone) tells nobody and
// lets its line go once it has ended.
TEST_F(NetworkPortTest, OpenAheadGivenUpLetsItsLineGo) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "port destroyed" : "port closed");
    LoopbackPeer server;
    auto other = std::make_unique<TSerialPort>();
    QString why;
    ASSERT_TRUE(serialdevices::BindPort(2, server.Url("socket"), &why)) << why.toStdString();
    other->SetComNumber(2);
    bool ended = false;
    other->OpenAhead([&] { ended = true; });
    ASSERT_TRUE(server.Accept());
    if (destroy) other.reset();
    else other->SetOpen(false);
    EXPECT_TRUE(server.ClientHungUp());
    RunEventsFor(50);
    EXPECT_FALSE(ended);
  }
}

TEST_F(NetworkPortTest, ConnectThatDoesNotCompleteEndsWithTheServerNamed) {
  // A server that accepts nobody: once its queue is full, further connects wait unanswered.
  LoopbackPeer server(false, 0);
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(server.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    held.push_back(fd);
  }
  Use(server.Url("socket"));
  EXPECT_EQ(Raised([&] { port.SetOpen(true); }),
            "no connection to 127.0.0.1 port " + std::to_string(server.port()) + " within 5 s");
  EXPECT_FALSE(port.Open());
  for (int fd : held) ::close(fd);
}

TEST_F(NetworkPortTest, ConnectionLostInUseIsRaisedOnceThenTheNextCallConnectsAgain) {
  LoopbackPeer server;
  Use(server.Url("socket"));
  port.SetOpen(true);
  ASSERT_TRUE(server.Accept());
  SendAll("req");
  EXPECT_EQ(server.Read(3), "req");
  server.CloseClient();
  // The port closes by itself; its next use learns why, once.
  ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }));
  EXPECT_EQ(Raised([&] { port.DiscardOutput(); }), "the device server closed the connection");
  EXPECT_FALSE(port.Open());
  SendAll("again");
  ASSERT_TRUE(server.Accept());
  EXPECT_EQ(server.Read(5), "again");
  EXPECT_TRUE(port.Open());
}

TEST_F(NetworkPortTest, ConnectionLostBeforeAnyUseOpensAgainUnasked) {
  LoopbackPeer server;
  Use(server.Url("socket"));
  port.SetOpen(true);
  ASSERT_TRUE(server.Accept());
  server.CloseClient();  // the server restarted, say, while the port idled
  ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }));
  SendAll("req");
  ASSERT_TRUE(server.Accept());
  EXPECT_EQ(server.Read(3), "req");
}

TEST_F(NetworkPortTest, RefusalAfterTheOpenIsRaisedWithTheServersWords) {
  LoopbackPeer server;
  Use(server.Url("socket"));
  port.SetOpen(true);
  ASSERT_TRUE(server.Accept());
  // Later than the open looked for it, but before anything was sent.
  server.Send("Port already in use\r\n");
  server.CloseClient();
  ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }));
  EXPECT_EQ(Raised([&] { SendAll("x"); }), "the device server refused the port: Port already in use");
  EXPECT_TRUE(got.isEmpty());
}

}  // namespace
