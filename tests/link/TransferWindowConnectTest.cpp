// The transfer window while its port opens: a device server slow to answer holds up nothing,
// the command begins once the port is open, closing meanwhile sends nothing, and a port that
// cannot be opened is reported as ever. COM1 is bound to servers the tests play on 127.0.0.1.
#include <QFile>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/SerialDevices.h"
#include "support/Loopback.h"
#include "support/MainWindowTransferFixture.h"
#include "support/Rfc2217Replies.h"

namespace {

using namespace rfc2217replies;

// A device server taking `connections` connections in turn: each is greeted and its line
// settings read; they are taken only once `answer` is set. What the port sends after them
// is kept, until it hangs up.
class SlowServer {
 public:
  explicit SlowServer(int connections) {
    thread_ = std::thread([this, connections] {
      for (int i = 0; i < connections && peer_.Accept(8000); ++i) Serve();
    });
  }
  ~SlowServer() {
    answer = true;
    if (thread_.joinable()) thread_.join();
  }
  QString Url() const { return peer_.Url(QStringLiteral("rfc2217")); }

  std::atomic<bool> answer{false};
  std::atomic<int> waiting{0};  // connections whose settings came in
  std::atomic<int> ended{0};    // connections the port hung up
  QByteArrayList SentAfterSettings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return after_;
  }

 private:
  void Serve() {
    peer_.Send(kGreeting);
    peer_.ReadUntil([](const QByteArray& b) { return b.contains(kRtsOn); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      after_ << QByteArray();
    }
    ++waiting;
    while (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    peer_.Send(kSettingsTaken);
    peer_.ReadUntil(
        [this](const QByteArray& b) {
          std::lock_guard<std::mutex> lock(mutex_);
          after_.back() = b;
          return false;
        },
        8000);
    ++ended;
  }

  LoopbackPeer peer_;
  mutable std::mutex mutex_;
  QByteArrayList after_;
  std::thread thread_;
};

class Connect : public TransferWindow {
 protected:
  // The windows started with COM1 missing (its box answered), then COM1 bound to `url` and
  // a file open, as after the options dialog bound it. The server, when there is one, takes
  // `connections` connections and outlives the windows.
  void windowsOn(int connections) {
    server = std::make_unique<SlowServer>(connections);
    windowsOn(server->Url());
  }
  void windowsOn(const QString& url) {
    LinkMissing(1);
    script.pushButton(0);
    makeWindows();
    ASSERT_TRUE(WaitUntil([] { return dialogs::Log().size() == 1; }));
    QString why;
    ASSERT_TRUE(serialdevices::BindPort(1, url, &why)) << why.toStdString();
    open(MakeSet(ControlFor(0), FiveRows()));
    boxesBefore = dialogs::Log().size();
  }
  QString logText() const { return QString::fromUtf8(FileBytes(root.path() + "/log/service.log")); }

  void TearDown() override {
    TransferWindow::TearDown();
    server.reset();
  }

  std::unique_ptr<SlowServer> server;
  size_t boxesBefore = 0;
};

// Counts the paint events of a widget.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* w) : QObject(w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

TEST_F(Connect, TheWindowsRunOnWhileThePortOpensAndTheCommandFollows) {
  windowsOn(1);
  form->SpeedButton3->click();  // read all
  ASSERT_TRUE(WaitUntil([&] { return server->waiting == 1; }));

  // The open waits for the server: a timer's tick and a repaint come meanwhile, and the
  // other transfer buttons wait as they do while a command runs.
  bool ticked = false, connectingAtTick = false, busyAtTick = true;
  QTimer::singleShot(0, form3, [&] {
    ticked = true;
    connectingAtTick = form3->Connecting();
    busyAtTick = form3->Engine().Link().TransferBusy;
  });
  auto* paints = new PaintCount(form3->Label1);
  form3->Label1->update();
  ASSERT_TRUE(WaitUntil([&] { return ticked && paints->count > 0; }));
  EXPECT_TRUE(connectingAtTick);
  EXPECT_FALSE(busyAtTick);
  form->SpeedButton1->click();  // write all
  EXPECT_TRUE(form3->Panel2->isVisible()) << "still the read's picture";
  EXPECT_FALSE(form3->Panel1->isVisible());
  EXPECT_EQ(server->SentAfterSettings(), QByteArrayList{QByteArray()});

  // Taken: the read begins on that line.
  server->answer = true;
  ASSERT_TRUE(WaitUntil([&] { return !server->SentAfterSettings().value(0).isEmpty(); }));
  EXPECT_FALSE(form3->Connecting());
  EXPECT_TRUE(form3->Engine().Link().TransferBusy);
  EXPECT_EQ(form3->Engine().Link().TransferCommand, TransferCommands::ReadAll);
  EXPECT_TRUE(server->SentAfterSettings().value(0).contains("101"));
  form3->close();  // stops the read
  form3->close();
  EXPECT_FALSE(form3->isVisible());
  EXPECT_EQ(dialogs::Log().size(), boxesBefore);
}

// At start the port opens off the event loop too: the window is made at once, and its port
// is open once the server has answered.
TEST_F(Connect, StartUpDoesNotWaitForTheDeviceServer) {
  server = std::make_unique<SlowServer>(1);
  QString why;
  ASSERT_TRUE(serialdevices::BindPort(1, server->Url(), &why)) << why.toStdString();
  const config::Settings settings{1, 1, 1};
  i18n::Texts texts;
  ParameterSet set;
  TForm3 window(settings, texts, set);
  EXPECT_FALSE(window.SerialPort1->Open());
  bool tickedWhileOpening = false;
  QTimer::singleShot(0, &window, [&] { tickedWhileOpening = !window.SerialPort1->Open(); });
  ASSERT_TRUE(WaitUntil([&] { return server->waiting == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return tickedWhileOpening; }));
  server->answer = true;
  ASSERT_TRUE(WaitUntil([&] { return window.SerialPort1->Open(); }));
  EXPECT_TRUE(dialogs::Log().empty());
}

// Ways to give up the command while its port opens.
struct GiveUp {
  const char* name;
  std::function<void(TForm1&, TForm3&)> act;
  int connections;  // the main window's Escape opens the port afresh, as it always does
};

class ConnectGivenUp : public Connect, public ::testing::WithParamInterface<GiveUp> {};

TEST_P(ConnectGivenUp, SendsNothingAndTheCommandNeverBegins) {
  windowsOn(GetParam().connections);
  form->SpeedButton1->click();  // write all
  ASSERT_TRUE(WaitUntil([&] { return server->waiting == 1; }));
  // The server takes the settings as the command is given up: the line opened after it
  // carries nothing.
  server->answer = true;
  GetParam().act(*form, *form3);
  EXPECT_FALSE(form3->isVisible());
  EXPECT_FALSE(form3->Connecting());
  EXPECT_FALSE(form3->Engine().Link().TransferBusy);
  EXPECT_TRUE(form->Animation.Timer1->isActive()) << "the status animation goes on";
  ASSERT_TRUE(WaitUntil([&] { return server->ended == 1; })) << "the line opened for the command is let go";
  RunEventsFor(50);
  EXPECT_EQ(server->SentAfterSettings().value(0), QByteArray());
  EXPECT_EQ(server->SentAfterSettings().value(1), QByteArray());
  EXPECT_EQ(form3->Engine().Link().TransferCommand, TransferCommands::None);
  EXPECT_EQ(dialogs::Log().size(), boxesBefore);
  EXPECT_FALSE(logText().contains("write-all"));
}

const GiveUp kGiveUps[] = {
    {"CloseBox", [](TForm1&, TForm3& w) { w.close(); }, 1},
    {"Escape", [](TForm1&, TForm3& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 1},
    {"EscapeOnTheMainWindow", [](TForm1& main, TForm3&) { QTest::keyClick(main.StringGrid1, Qt::Key_Escape); }, 2},
};

INSTANTIATE_TEST_SUITE_P(Ways, ConnectGivenUp, ::testing::ValuesIn(kGiveUps),
                         [](const auto& info) { return std::string(info.param.name); });

// Ports that cannot be opened: the box, the window and the record, as without the wait.
struct Unopenable {
  const char* name;
  bool answering;  // a server that never answers the line settings, or none at all
  QString text;     // the box; %1: the port nothing listens on
  QString outcome;  // the record's
};

class ConnectFails : public Connect, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(ConnectFails, IsReportedAsAnyPortError) {
  if (GetParam().answering)
    windowsOn(1);
  else
    windowsOn(QStringLiteral("socket://127.0.0.1:%1").arg(FreeTcpPort()));
  const QString url = serialdevices::MappingOf(1).device;
  script.pushButton(0);
  form->SpeedButton3->click();  // read all
  ASSERT_TRUE(WaitUntil([&] { return dialogs::Log().size() == boxesBefore + 1; }, 8000));
  const dialogs::Request& box = dialogs::Log().back();
  EXPECT_EQ(box.title, S("Parlix PC Software"));
  const auto withPort = [&](QString text) { return text.replace(QStringLiteral("%1"), url.section(':', -1)); };
  EXPECT_EQ(box.text.toStdString(), withPort(GetParam().text).toStdString());
  EXPECT_EQ(box.detail, S("COM1 → ") + url);
  EXPECT_EQ(box.owner, form3);
  EXPECT_FALSE(form3->Connecting());
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::PortError);
  EXPECT_EQ(form3->Label1->text(), S(" DATENÜBERTRAGUNG ABGEBROCHEN"));
  EXPECT_TRUE(form3->OK->isVisible());
  // The record of a read that failed at its first send.
  const QString file = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TEST.PAR";
  EXPECT_EQ(logText().section(' ', 3), " read-all  COM1 = " + url + "  dialect 0  (window)\n  file     " + file +
                                           "\n  control  DA220 V2.1\n  outcome  port error: " +
                                           withPort(GetParam().outcome) + "\n\n");
  clickOk();
}

const Unopenable kUnopenable[] = {
    {"NothingListens", false, "nothing listens on 127.0.0.1 port %1 (Connection refused)",
     "nothing listens on 127.0.0.1 port %1 (Connection refused)"},
    {"NoAnswerToTheSettings", true, "within 3 s no answer to the line settings.",
     "within 3 s no answer to the line settings"},
};

INSTANTIATE_TEST_SUITE_P(Ports, ConnectFails, ::testing::ValuesIn(kUnopenable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
