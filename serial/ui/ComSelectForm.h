#pragma once
#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// "Select Port": shown when the port is to be opened with number 0. Lists every port
// from COM1 to COM50 that exists (also when another program holds it), first selected.
class TComSelectForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHighestPort = 50;

  explicit TComSelectForm(QWidget* parent = nullptr);

  // Its texts, the same in every language.
  static QString CaptionText() { return QStringLiteral("Select Port"); }
  static QString InvalidText() { return QStringLiteral("The configured serial port is not valid."); }
  static QString ChooseText() { return QStringLiteral("Please choose another port."); }
  static QString OkText() { return QStringLiteral("OK"); }
  static QString CancelText() { return QStringLiteral("Cancel"); }

  // The chosen port number (the entry's text from its fourth character on); 0 when the
  // list is empty.
  int SelectedPort() const;

  // The usable port numbers, ascending, tested through the dosdevices mapping.
  static std::vector<int> UsablePorts();

  QLabel* Label1;
  QLabel* Label2;
  QFrame* Bevel1;
  QComboBox* PortsComboBox;
  QPushButton* OkBtn;
  QPushButton* AbortBtn;

 private:
  void LayOut();

  class WindowRoom* room_ = nullptr;
};
