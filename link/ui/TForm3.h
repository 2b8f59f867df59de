#pragma once
#include <QDialog>
#include <QList>
#include <QMap>
#include <exception>
#include <functional>
#include <memory>

#include "config/Settings.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "link/ui/TransferWindowView.h"

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTimer;
class TLightController;
class TSerialPort;
class TStatusLight;
class WindowRoom;

// What the main window hands the transfer window: the selected row, control designation and
// file of a command; a value that the engine stored into ParWert (for the grid); the end of a
// command before its record is kept (Engine().State() tells what it did); the window's close;
// what its toolbar and transfer buttons do first, here before the marked lines are written
// or taken (false: a pending value was refused).
struct TransferHooks {
  std::function<CommandRequest()> OnCommandRequest;
  std::function<void(int row, const QByteArray& text)> OnValueStored;
  std::function<void(ServiceRecord& record)> OnCommandEnded;
  std::function<void()> OnFormClose;
  std::function<bool()> CommitPendingEdit;
};

// The transfer window: a small window above the others that runs one transfer command.
// Created hidden at start, after the options dialog; not modal. Its view shows what the
// transfer engine tells it; it hands the engine its port, its reply timer and its events.
class TForm3 : public QDialog {
  Q_OBJECT
 public:
  // The engine works on `set`, the set the main window shows, on the port of `settings`, and
  // speaks `texts`; all three are the main window's.
  TForm3(const config::Settings& settings, i18n::Texts& texts, ParameterSet& set, QWidget* parent = nullptr);
  ~TForm3() override;

  TSerialPort* SerialPort1;
  TLightController* LightController1;
  TStatusLight* StatusLight1;  // RX
  TStatusLight* StatusLight2;  // TX
  QTimer* Timer1;              // 500 ms reply time-out, off at creation
  QFrame* Panel1;              // picture: PC to control
  QFrame* Panel2;              // picture: control to PC
  QProgressBar* ProgressBar1;
  QLabel* Label1;              // status line under the progress bar
  // Under it, after a command was cut short: how far it came, a line each.
  QLabel* StopDetails;
  QFrame* Panel3;              // black result panel ...
  QLabel* Label5;              // ... its red heading ...
  QListWidget* ListBox1;       // ... and its lines
  QPushButton* OK;
  // Under the list, only after a compare with differences: mark every difference, write the
  // marked ones to the control, take the control's values of the marked ones into the PC.
  QPushButton* MarkAllButton;
  QPushButton* WriteMarkedButton;
  QPushButton* TakeMarkedButton;

  // Set by the main window.
  TransferHooks Hooks;

  // Before the window is shown for a command: result panel hidden, the direction picture
  // of the command (PC to control for writes); its activation then starts `command`.
  void PrepareFor(TransferCommands command);

  TransferEngine& Engine() { return *engine_; }
  TransferWindowView& View() { return view_; }
  // Every command's record; a log that cannot be written is shown once, after the step that
  // found it.
  ServiceLog& Log() { return serviceLog_; }
  // The window grows by the lines of a stop and by the result panel while they are shown.
  void LayOut();

  void MarkAllClick();
  void WriteMarkedClick();
  void TakeMarkedClick();

  // Starts the prepared command once its port is open: the port opens off the event loop,
  // so that a device server slow to connect or to answer freezes nothing meanwhile.
  void FormActivate();
  // The prepared command waits for its port to open.
  bool Connecting() const { return start_.connecting; }
  // A command is in hand: its port opening, or under way, or its end waiting at OK.
  bool Busy() const;
  void SerialPort1DataAvail(TSerialPort* CP, uint16_t Count);
  void Timer1Timer();
  void OKClick();
  void FormClose();
  // The program ends without its questions (a signal): a running command is stopped and
  // recorded as any stop is, and the port let go; nothing is shown.
  void EndForQuit();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // The prepared command while its port opens: which one, what it was asked for at the moment
  // of asking, and the attempt (a start that was given up does not begin its command late).
  struct CommandStart {
    TransferCommands command = TransferCommands::None;
    bool connecting = false;
    CommandRequest asked;
    int attempt = 0;
  };

  void ReportStartUpPort(std::exception_ptr failure);
  void StartCommand();
  void StopConnecting();
  void StopCommandHere();

  WindowRoom* room_ = nullptr;
  const config::Settings& settings_;
  i18n::Texts& texts_;
  ParameterSet& set_;
  // Before the engine, which calls the recorder until it is gone.
  ServiceLog serviceLog_;
  ServiceRecorder recorder_{QStringLiteral("window"), texts_};
  // Before the engine, which shows through it until it is gone.
  TransferWindowView view_{*this, settings_, texts_, set_};
  std::unique_ptr<TransferPort> port_;
  std::unique_ptr<ReplyTimer> timer_;
  std::unique_ptr<TransferEngine> engine_;
  CommandStart start_;
};
