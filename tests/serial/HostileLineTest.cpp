// The port on a device server that misbehaves without end: whatever it sends, the calls of
// the user-interface thread return, and what the port holds for a server that reads
// nothing stays small.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "serial/SerialDevices.h"
#include "serial/SerialPort.h"
#include "support/HostileServer.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

// Ends the test binary, saying what hung, when a call has not returned within a bound far
// beyond its usual time: a hang would otherwise hold the whole suite.
class HangGuard {
 public:
  HangGuard(const char* what, int boundMs) {
    thread_ = std::thread([this, what, boundMs] {
      std::unique_lock<std::mutex> lk(mutex_);
      if (!cv_.wait_for(lk, std::chrono::milliseconds(boundMs), [&] { return done_; })) {
        std::fprintf(stderr, "%s did not return within %d ms\n", what, boundMs);
        std::abort();
      }
    });
  }
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class HostileLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serialhooks::SetErrorReporter([this](const std::exception& e, int) { reported << QString::fromUtf8(e.what()); });
    port.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
      for (int i = 0; i < count; ++i) got.append(char(p->ReceiveByte()));
    };
  }
  void TearDown() override { serialhooks::SetErrorReporter(nullptr); }
  void Use(const QString& url) {
    QString why;
    ASSERT_TRUE(serialdevices::BindPort(1, url, &why)) << why.toStdString();
    port.SetComNumber(1);
  }

  ScopedDataRoot root;
  TSerialPort port;
  QByteArray got;
  QStringList reported;
};

struct EndlessCase {
  const char* name;
  HostileServer::Misdeed misdeed;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessCommandsTest : public HostileLineTest, public ::testing::WithParamInterface<EndlessCase> {};

// The commands carry no data: the program is given nothing, and dropping the input,
// closing and opening again all return while they keep coming.
TEST_P(EndlessCommandsTest, DiscardAndCloseReturnWhileTheyKeepComing) {
  HostileServer server(GetParam().misdeed);
  Use(server.Url());
  port.SetOpen(true);
  port.SendByte('x');
  ASSERT_TRUE(WaitUntil([&] { return server.Misbehaving(); }, 10000));
  // Long enough for the reading side to be deep in the flood.
  RunEventsFor(300);
  {
    HangGuard guard("dropping the input", 20000);
    port.DiscardInput();
    EXPECT_EQ(port.InBuffUsed(), 0u);
  }
  {
    HangGuard guard("closing the port", 20000);
    port.SetOpen(false);
  }
  EXPECT_TRUE(got.isEmpty()) << got.toHex(' ').toStdString();
  EXPECT_TRUE(reported.isEmpty()) << reported.join("; ").toStdString();
}

const EndlessCase kEndless[] = {
    {"Nops", HostileServer::Misdeed::NopsAfterRows},
    {"SubnegotiationWithoutEnd", HostileServer::Misdeed::EndlessSub},
    {"OptionOfferedAgainAndAgain", HostileServer::Misdeed::WillStorm},
};

INSTANTIATE_TEST_SUITE_P(Floods, EndlessCommandsTest, ::testing::ValuesIn(kEndless),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that keeps changing its mind and reads nothing: the answers it is owed pile up
// only to a small bound, then the connection ends and says why.
TEST_F(HostileLineTest, AnswersHeldForAServerThatReadsNothingEndTheConnection) {
  HostileServer server(HostileServer::Misdeed::ToggleStorm);
  Use(server.Url());
  port.SetOpen(true);
  port.SendByte('x');
  ASSERT_TRUE(WaitUntil([&] { return !port.Open(); }, 30000));
  std::string raised;
  try {
    port.SendByte('y');
  } catch (const std::exception& e) {
    raised = e.what();
  }
  EXPECT_EQ(raised, "the device server reads none of our answers to its Telnet negotiation");
  EXPECT_TRUE(reported.isEmpty()) << reported.join("; ").toStdString();
}

// A deadline is a deadline: bytes that keep coming hold neither the RFC 2217 start nor the
// short look of socket:// for a refusal past its end.
TEST_F(HostileLineTest, StartAndLookEndAtTheirDeadlinesWhileBytesKeepComing) {
  struct Row {
    const char* scheme;
    HostileServer::Misdeed misdeed;
    std::string raised;
    qint64 limitMs;
  };
  const Row rows[] = {
      {"rfc2217", HostileServer::Misdeed::FloodDuringStart, "within 3 s no answer to the line settings", 3000},
      {"socket", HostileServer::Misdeed::Noise, "", 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scheme);
    HostileServer server(row.misdeed);
    Use(server.Url(row.scheme));
    QElapsedTimer clock;
    clock.start();
    std::string raised;
    {
      HangGuard guard("the open", 30000);
      try {
        port.SetOpen(true);
      } catch (const std::exception& e) {
        raised = e.what();
      }
    }
    // The limit, and room for a loaded machine.
    EXPECT_LT(clock.elapsed(), row.limitMs + 1500);
    EXPECT_EQ(raised, row.raised);
    port.SetOpen(false);
  }
  EXPECT_TRUE(got.isEmpty());
}

}  // namespace
