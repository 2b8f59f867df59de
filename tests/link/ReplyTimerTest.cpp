// The engine on its real reply timer: a control that answers in 480 ms answers in time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "EngineRig.h"
#include "link/SerialLink.h"

namespace {

TEST(ReplyTimer, AReplyAt480MsIsTakenNotRepeated) {
  ParameterSet set;
  LoadTable(set, Rows(3));
  RecordingPort port;
  QTimer timer1;
  const std::unique_ptr<ReplyTimer> timer = MakeReplyTimer(&timer1);
  RecordingView view;
  TransferEngine engine(set, i18n::TextsFor(1), port, *timer, view);
  QObject::connect(&timer1, &QTimer::timeout, [&] { engine.Timer1Timer(); });
  engine.AssumeLink(0, true);
  SimBehaviour b;
  SimResponder control(b);
  for (int row = 1; row <= 3; ++row) control.setValue(set.ParNum[row], uint16_t(row));

  // Each reply is due 480 ms after its request, on the same kind of timer: when the event
  // loop runs late both are due, and the one due first runs first.
  QTimer replies;
  replies.setSingleShot(true);
  replies.setTimerType(Qt::PreciseTimer);
  // Armed in the same step that sent the frame, right behind the engine's own timer.
  const auto armAfterSend = [&] {
    if (engine.Link().RunningOp != Operation::None) replies.start(480);
  };
  QObject::connect(&replies, &QTimer::timeout, [&] {
    engine.SerialPort1DataAvail(*AnsweredBy(control)(port.sent.back()));
    armAfterSend();
  });
  engine.FormActivate({TransferCommands::ReadAll, 1, QStringLiteral("DA220"), 1, {}, {}, nullptr});
  armAfterSend();
  QElapsedTimer guard;
  guard.start();
  while (engine.Link().RunningOp != Operation::None && guard.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(port.sent.size(), 3) << "a frame was repeated";
  EXPECT_EQ(view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(set.ParWert[3], "  003");
}

// The window and parlix-cli both take their reply timer from MakeReplyTimer: a precise
// 500 ms time-out, which a quiet wait does not change for the next frame.
TEST(ReplyTimer, TheOneFactoryMakesAPreciseHalfSecondTimeOut) {
  QTimer qtimer;
  qtimer.setInterval(700);
  const std::unique_ptr<ReplyTimer> timer = MakeReplyTimer(&qtimer);
  EXPECT_EQ(qtimer.interval(), 500);
  EXPECT_EQ(qtimer.timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(qtimer.isSingleShot());
  timer->StartFor(40);
  EXPECT_TRUE(timer->Running());
  timer->Stop();
  EXPECT_FALSE(timer->Running());
  timer->Start();
  EXPECT_EQ(qtimer.interval(), 500);
  timer->Stop();
}

}  // namespace
