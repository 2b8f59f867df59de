// Two machines in one process: each engine with its own set, port (a real pseudo-terminal)
// and reply timer reads its own control at the same time as the other.
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "EngineRig.h"
#include "link/SerialLink.h"
#include "serial/SerialPort.h"
#include "sim/SimControl.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

// One machine: a simulated control on COM<port> and an engine of its own to talk to it.
struct Machine {
  Machine(int port, int dialect, const QByteArray& control) : port(port), control(control) {
    SimBehaviour b;
    b.dialect = dialect;
    sim = std::make_unique<SimControl>(b);
    timer1.setInterval(500);
    QObject::connect(&timer1, &QTimer::timeout, [this] { engine.Timer1Timer(); });
    serial.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
      engine.SerialPort1DataAvail(TakeReceivedBytes(p, count));
    };
  }
  bool Start(QString* error) {
    if (!sim->start(port, error, true)) return false;
    serial.SetComNumber(uint16_t(port));
    engine.FormActivate({TransferCommands::ReadAll, 1, QString::fromLatin1(control), port, {}, {}, nullptr});
    return true;
  }
  bool Running() const { return engine.Link().RunningOp != Operation::None; }
  QStringList Values() const {
    QStringList out;
    for (int row = 1; row <= set.EntryCount(); ++row) out << QString::fromLatin1(set.ParWert[row]);
    return out;
  }

  int port;
  QByteArray control;
  std::unique_ptr<SimControl> sim;
  ParameterSet set;
  i18n::Texts texts = i18n::TextsFor(1);
  TSerialPort serial;
  SerialTransferPort linkPort{&serial};
  QTimer timer1;
  QtReplyTimer timer{&timer1};
  RecordingView view;
  TransferEngine engine{set, texts, linkPort, timer, view};
};

TEST(TwoEngines, ReadAllAtOnceEachEndsWithItsOwnControlsValues) {
  ScopedDataRoot root;
  // Dialect 2 on COM1, dialect 1 on COM2; the same rows in both sets, other values held.
  Machine a(1, 2, "DA220 V2.1");
  Machine b(2, 1, "QM52 V1.0");
  for (Machine* m : {&a, &b}) LoadTable(m->set, Rows(5));
  for (int row = 1; row <= 5; ++row) {
    a.sim->setValue(a.set.ParNum[row], uint16_t(1000 + row));
    b.sim->setValue(b.set.ParNum[row], uint16_t(200 + row));
  }
  QString error;
  ASSERT_TRUE(a.Start(&error)) << error.toStdString();
  ASSERT_TRUE(b.Start(&error)) << error.toStdString();
  EXPECT_TRUE(a.Running());
  EXPECT_TRUE(b.Running());
  ASSERT_TRUE(WaitUntil([&] { return !a.Running() && !b.Running(); }, 60000)) << "a read-all did not end";

  EXPECT_EQ(a.engine.State().Result, CommandResult::Done);
  EXPECT_EQ(b.engine.State().Result, CommandResult::Done);
  EXPECT_EQ(a.engine.Link().LinkKind, 2);
  EXPECT_EQ(b.engine.Link().LinkKind, 1);
  EXPECT_EQ(a.Values(), (QStringList{" 1001", " 1002", " 1003", " 1004", " 1005"}));
  EXPECT_EQ(b.Values(), (QStringList{"  201", "  202", "  203", "  204", "  205"}));
  EXPECT_EQ(a.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(b.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
}

}  // namespace
