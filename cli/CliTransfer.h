#pragma once
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "cli/ConsoleView.h"
#include "cli/StopSignals.h"
#include "link/SerialLink.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "serial/SerialPort.h"

class QEventLoop;

// How a command run by parlix-cli ended.
struct CliRunEnd {
  enum Kind { Ended, NoAnswer, PortError, Interrupted };
  Kind kind = Ended;
  QString error;  // PortError: the serial error's text
  int signal = 0;  // Interrupted: SIGINT, SIGTERM or SIGHUP
};

// Told of each command of a run as it ends: the record the service log gets, the engine's
// outcomes and result, and the run's texts (parlix-cli --json). One for the process; empty:
// none.
using CliCommandObserver =
    std::function<void(const ServiceRecord& record, const TransferEngineState& state, const i18n::Texts& texts)>;
void SetCliCommandObserver(CliCommandObserver observer);

// The transfer window without a window: the engine, the port and the timer on a Qt core
// event loop. One object for a whole run, so the dialect found by one command carries over
// to the next (as between two commands of the window).
class CliTransfer {
 public:
  // The commands work on `set` and speak `texts`, which outlive the transfer. `device`, when
  // not empty, is what COM<comPort> stands for in this run (--device).
  CliTransfer(ParameterSet& set, const i18n::Texts& texts, int comPort, const QString& device, FILE* progress);
  ~CliTransfer();

  // Runs `command` until it ends, the control does not answer, the port fails or the run
  // is stopped (Ctrl-C, SIGTERM, SIGHUP). The port is closed afterwards. When `then` is
  // given it is called once the command has ended well, before the window's OK: a command
  // it starts on the engine (true) runs to its end too. `into`, when given, is the set the
  // command works on instead of the run's.
  CliRunEnd Run(TransferCommands command, int selectedRow, const QString& control,
                const std::function<bool(TransferEngine&)>& then = {}, ParameterSet* into = nullptr);
  ConsoleView& view() { return view_; }
  ParameterSet& set() { return set_; }
  const i18n::Texts& texts() const { return texts_; }
  // "COM3 (/dev/ttyS2)": which port a port error is about, as the run was told to use it.
  const QString& PortLabel() const { return portLabel_; }
  // The last command's outcomes and result.
  const TransferEngineState& state() const { return engine_.State(); }
  // The differences of the last compare as they stood when its window closed (settled or not,
  // each with its line as listed then).
  const QList<CompareDifference>& differences() const { return differences_; }
  // Answers of the commands so far that came before their request could have crossed the line.
  int EarlyAnswers() const { return earlyAnswers_; }
  // The dialect the link speaks now.
  int Dialect() const { return engine_.Link().LinkKind; }
  // The parameter file the commands work with, as the service log names it.
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  // The service log's records of the commands run so far, each with what the window would
  // show at its end; the exit status is the caller's to add.
  std::vector<ServiceRecord> TakeRecords() { return std::move(records_); }
  // Called at the end of each command with its record, before the record is kept; state()
  // tells what the command did.
  std::function<void(ServiceRecord& record)> onRecord;

 private:
  template <typename Fn>
  void Guard(Fn fn);
  void Interrupted(int signal);
  // False when the run was stopped while its port opened.
  bool OpenedAhead(QEventLoop& loop);

  ParameterSet& set_;
  const i18n::Texts& texts_;
  int comPort_;
  QString device_;
  QString portLabel_;
  QString fileName_;
  ServiceRecorder recorder_{QStringLiteral("parlix-cli"), texts_};
  std::vector<ServiceRecord> records_;
  TSerialPort port_;
  SerialTransferPort portLink_;
  QTimer timer1_;  // the window's Timer1: 500 ms
  std::unique_ptr<ReplyTimer> timer_;
  ConsoleView view_;
  TransferEngine engine_;
  QList<CompareDifference> differences_;
  int earlyAnswers_ = 0;
  QEventLoop* loop_ = nullptr;
  CliRunEnd end_;
  StopSignals stops_{[this](int signal) { Interrupted(signal); }};
};
