#pragma once
#include <QDialog>
#include <functional>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class WindowRoom;
namespace config {
struct Settings;
}
namespace i18n {
struct Texts;
}

// The options dialog: language and serial port. Created hidden at start, after the main
// window; shown modally by the options button. A choice takes effect the moment its button
// becomes marked, by the user or by the program; there is no Cancel, and OK and the close
// box only close the dialog.
class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // A choice goes into `settings` and `texts`, the main window's.
  TForm2(config::Settings& settings, i18n::Texts& texts, QWidget* parent = nullptr);
  ~TForm2() override;

  // Language frame with DEUTSCH, ENGLISH, FRANCAIS, ITALIANO, ESPANOL.
  QWidget* Panel2;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  QRadioButton* RadioButton5;
  // Port frame with COM1..COM4.
  QWidget* Panel1;
  QGroupBox* RadioGroup2;
  QRadioButton* RadioButton6;
  QRadioButton* RadioButton7;
  QRadioButton* RadioButton8;
  QRadioButton* RadioButton9;
  QPushButton* Button1;  // OK
  // Beside the port frame: what COM1..COM4 name, row by row with their buttons ("—" when
  // the device is absent), the serial devices present, and the binding of one of them to
  // the marked COM number.
  QWidget* Panel3;
  QGroupBox* GroupBox1;
  QLabel* Label1;  // COM1 .. COM4
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;          // heading of the list
  QListWidget* ListBox1;   // the devices present; each item's data is the path to bind
  QPushButton* Button2;    // binds the selected device to the marked COM number
  QPushButton* Button3;    // looks again
  // Below the list: the address of a serial device server on the network
  // (rfc2217://HOST:PORT, socket://HOST:PORT), bound to the marked COM number as a device is.
  QLabel* Label6;          // heading
  QLineEdit* Edit1;        // the address; shows the marked port's when it names one
  QPushButton* Button4;    // binds the address
  // In the port frame, under COM4: the name of the machine on the line, for its history
  // (empty: the control type names it). Kept for the marked port from one run to the next
  // (config/PortMachines.h); another port shows its own.
  QLabel* MachineLabel;
  QLineEdit* MachineEdit;
  // Below the columns: the git remote the history is shared with (empty: none).
  QLabel* RemoteLabel = nullptr;
  QLineEdit* RemoteEdit = nullptr;

  // The machine's name as given, blanks around it aside; empty for none.
  QString MachineName() const;
  // Once the dialog has closed: the machine's name kept for the marked port, the history's
  // server set where it was changed; a failure is said in the error box.
  void KeepChoices();

  // The main window's share of a language choice (its captions, hints, grid header and
  // flag). This dialog does not know that window; the main window's glue installs it.
  std::function<void(int lang)> ApplyToMainWindow;
  // The link's share of a port choice: the open port moves to the new device. May raise the
  // port's error.
  std::function<void(int port)> MovePort;

  // The link's share of a new binding of port: an open port on that number moves to the
  // new device. May raise the port's error.
  std::function<void(int port)> PortBound;

  // The options button's first two steps. Marks the button of lang (1..5), which runs its
  // handler when it was not marked yet, then sets the frame captions; outside 1..5
  // nothing is marked and the captions stay.
  void MarkLanguage(int lang);
  // Marks the button of port (1..4), running its handler when it was not marked yet;
  // nothing outside 1..4.
  void MarkPort(int port);

  // Language 1..5 into Sprache, and at once onto the main window, this dialog and the
  // message and print-word slots.
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  // Port 1..4 into ComPort and the transfer window's port.
  void RadioButton6Click();
  void RadioButton7Click();
  void RadioButton8Click();
  void RadioButton9Click();
  void Button1Click();
  // The binding: <data root>/dosdevices/comN, N the marked port, becomes a link to the
  // selected device's stable name; a failure shows the system's reason in the error box.
  void Button2Click();
  // The same for the address in Edit1; an address that cannot be read is refused with the
  // reason in the error box, nothing bound.
  void Button4Click();
  // Reads the mapping of COM1..COM4 and the devices present again (each opening of the
  // dialog, after a binding, and on Button3).
  void RefreshPorts();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // The dialog may close: the machine's name is empty or keeps the rules; else the error
  // box names the rule it breaks.
  bool MachineNameAccepted();
  // The name in the field becomes port `port`'s (when it keeps the rules); a file that
  // cannot be written is said in the error box.
  void KeepMachineName(int port);
  // The history's server below the columns; set when the dialog closes, where changed.
  void BuildRemoteField();
  void KeepRemote();
  void BuildMachineField();
  void ApplyMachineTexts(int lang);
  void ChooseLanguage(int lang);
  void ChoosePort(int port);
  QRadioButton* LanguageButton(int lang) const;
  QRadioButton* PortButton(int port) const;
  void BuildAdapterPanel();
  void ApplyAdapterTexts(int lang);
  // 1..4 for the marked port button, 0 when none is marked.
  int MarkedPort() const;
  void UpdateBindButton();

  // Edit1 shows the address the marked port is bound to, if it is.
  void ShowNetworkBinding();
  void Bind(int port, const QString& device);

  WindowRoom* room_ = nullptr;
  QString shownRemote_;  // the remote as the field showed it at its last setting
  config::Settings& settings_;
  i18n::Texts& texts_;
  QString bindText_;  // the bind button's caption with %1 for the port number
  QString bindAddressText_;
  QString noneText_;
};
