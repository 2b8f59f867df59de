#include "cli/CliTransfer.h"

#include <QEventLoop>

#include <exception>

#include "platform/BoxTexts.h"
#include "platform/DataRoot.h"

namespace {
CliCommandObserver g_observer;
}  // namespace

void SetCliCommandObserver(CliCommandObserver observer) { g_observer = std::move(observer); }

template <typename Fn>
void CliTransfer::Guard(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // The engine has ended the command; the error is the run's outcome.
    end_.kind = CliRunEnd::PortError;
    end_.error = ErrorBoxText(e);
    if (loop_) loop_->quit();
  }
}

CliTransfer::CliTransfer(ParameterSet& set, const i18n::Texts& texts, int comPort, const QString& device,
                         FILE* progress)
    : set_(set), texts_(texts), comPort_(comPort), device_(device), portLink_(&port_),
      timer_(MakeReplyTimer(&timer1_)), view_(progress), engine_(set_, texts_, portLink_, *timer_, view_) {
  // A headless program never asks for a port: a missing one is an error.
  port_.SetPromptForPort(false);
  port_.SetDevice(device_);
  portLabel_ = QStringLiteral("COM%1 (%2)").arg(comPort_).arg(platform::PortDevicePath(comPort_, device_));
  port_.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
    const QByteArray bytes = TakeReceivedBytes(p, count);
    Guard([&] { engine_.SerialPort1DataAvail(bytes); });
  };
  QObject::connect(&timer1_, &QTimer::timeout, [this] { Guard([&] { engine_.Timer1Timer(); }); });
  recorder_.onEnded = [this](ServiceRecord& record) {
    earlyAnswers_ += engine_.State().EarlyAnswers;
    if (onRecord) onRecord(record);
    records_.push_back(record);
    if (g_observer) g_observer(record, engine_.State(), texts_);
  };
  engine_.SetRecorder(&recorder_);
  view_.onEnded = [this] {
    if (loop_) loop_->quit();
  };
  view_.onClose = [this] {
    engine_.FormClose();
    if (loop_) loop_->quit();
  };
}

CliTransfer::~CliTransfer() = default;

void CliTransfer::Interrupted(int signal) {
  // Ends the command and closes the port; nothing more is sent. A port error on the way
  // out does not change what ended the run.
  Guard([&] { engine_.FormClose(); });
  end_.kind = CliRunEnd::Interrupted;
  end_.signal = signal;
  if (loop_) loop_->quit();
}

bool CliTransfer::OpenedAhead(QEventLoop& loop) {
  // The port opens off this thread, so that a stop signal ends a slow connect or a device
  // server's slow start at once; the command then takes the line, or its error.
  if (!port_.Open()) port_.SetComNumber(static_cast<uint16_t>(comPort_));
  bool ended = false;
  port_.OpenAhead([&] {
    ended = true;
    loop.quit();
  });
  if (!ended) loop.exec();
  if (!ended) port_.DropAhead();
  return end_.kind == CliRunEnd::Ended;
}

CliRunEnd CliTransfer::Run(TransferCommands command, int selectedRow, const QString& control,
                           const std::function<bool(TransferEngine&)>& then, ParameterSet* into) {
  end_ = CliRunEnd();
  CommandRequest request;
  request.command = command;
  request.selectedRow = selectedRow;
  request.control = control;
  request.comPort = comPort_;
  request.fileName = fileName_;
  request.device = device_;
  request.set = into;

  QEventLoop loop;
  loop_ = &loop;
  const auto waitForEnd = [&] {
    if (end_.kind == CliRunEnd::Ended && !view_.ended() && engine_.Link().TransferBusy) loop.exec();
  };
  if (OpenedAhead(loop)) Guard([&] { engine_.FormActivate(request); });
  waitForEnd();
  if (then && end_.kind == CliRunEnd::Ended && !view_.noAnswer() && engine_.Link().TransferBusy) {
    bool started = false;
    Guard([&] { started = then(engine_); });
    if (started) waitForEnd();
  }
  loop_ = nullptr;

  if (end_.kind == CliRunEnd::Ended && view_.noAnswer()) end_.kind = CliRunEnd::NoAnswer;
  differences_ = engine_.State().Differences;
  // OK: the window closes, which ends the command and closes the port.
  if (engine_.Link().TransferBusy) Guard([&] { engine_.OKClick(); });
  if (engine_.Link().TransferBusy) Guard([&] { engine_.FormClose(); });
  view_.FinishProgress();
  return end_;
}
