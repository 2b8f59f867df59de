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

// The transfer window: a small window above the others that runs one transfer command.
// Created hidden at start, after the options dialog; not modal. It shows what the transfer
// engine tells it and hands the engine its port, its reply timer and its events.
class TForm3 : public QDialog, private TransferView {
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

  // Set by the main window, once: the selected row, control designation and file of a command, a value
  // that the engine stored into ParWert (for the grid), the end of a command before its record
  // is kept (Engine().State() tells what it did), and the window's close.
  std::function<CommandRequest()> OnCommandRequest;
  std::function<void(int row, const QByteArray& text)> OnValueStored;
  std::function<void(ServiceRecord& record)> OnCommandEnded;
  std::function<void()> OnFormClose;
  // Set by the main window: what its toolbar and transfer buttons do first, here before
  // the marked lines are written or taken (false: a pending value was refused).
  std::function<bool()> CommitPendingEdit;

  // Before the window is shown for a command: result panel hidden, the direction picture
  // of the command (PC to control for writes); its activation then starts `command`.
  void PrepareFor(TransferCommands command);

  TransferEngine& Engine() { return *engine_; }
  // Every command's record; a log that cannot be written is shown once, after the step that
  // found it.
  ServiceLog& Log() { return serviceLog_; }

  // Captions and hints of the buttons under the list in language lang (nothing outside
  // 1..5); each command's start calls it with the language then chosen.
  void ApplyLanguage(int lang);
  void MarkAllClick();
  void WriteMarkedClick();
  void TakeMarkedClick();
  // Difference indexes of the marked lines.
  QList<int> MarkedDifferences() const;
  // The lines under the status line; none hides them.
  void ShowStopDetails(const QStringList& lines);

  // Starts the prepared command once its port is open: the port opens off the event loop,
  // so that a device server slow to connect or to answer freezes nothing meanwhile.
  void FormActivate();
  // The prepared command waits for its port to open.
  bool Connecting() const { return connecting_; }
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
  void LayOut();
  void ReportStartUpPort(std::exception_ptr failure);
  void StartCommand();
  void StopConnecting();
  void UpdateApplyButtons();
  void StopCommandHere();

  // TransferView
  void CommandStarting() override;
  void SetStatus(const QString& text) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void ValueStored(int row, const QByteArray& text) override;
  void ClearResultLines() override;
  void AddResultLine(const QString& line) override;
  void DifferenceListed(int index) override;
  void DifferenceSettled(int index) override;
  void DifferenceLineChanged(int index, const QString& line) override;
  void DifferencesWithdrawn() override;
  void SetHeading(const QString& text) override;
  void ShowResultPanel() override;
  void ShowOk(bool visible) override;
  void NoAnswer() override;
  void CloseWindow() override;
  void CommandEnded(CommandResult result) override;
  void ValuesNotWritable(const QStringList& problems) override;
  void DialectMismatch() override;

  WindowRoom* room_ = nullptr;
  const config::Settings& settings_;
  i18n::Texts& texts_;
  ParameterSet& set_;
  // Before the engine, which calls the recorder until it is gone.
  ServiceLog serviceLog_;
  ServiceRecorder recorder_{QStringLiteral("window"), texts_};
  std::unique_ptr<TransferPort> port_;
  std::unique_ptr<ReplyTimer> timer_;
  std::unique_ptr<TransferEngine> engine_;
  QMap<int, QListWidgetItem*> differenceItems_;  // difference index -> its line
  QString linkChangedText_;  // the status once the differences are withdrawn
  // The last command was cut short: its window waits for OK (or the close box).
  bool showsStop_ = false;
  int commandLanguage_ = 0;  // Sprache when the command in hand began
  TransferCommands command_ = TransferCommands::None;  // the one prepared for
  bool connecting_ = false;
  CommandRequest asked_;  // what the command was asked for, kept while its port opens
  int connectAttempt_ = 0;  // a start that was given up does not begin its command late
};
