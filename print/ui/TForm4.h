#pragma once
#include <QDialog>
#include <functional>

#include "config/Settings.h"
#include "i18n/Texts.h"
#include "print/PrintLayout.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class WindowRoom;

// The print options dialog: with memo, without memo, memo only. Created hidden at start,
// after the transfer window; shown, not modal, by the print button. Its OK button prints.
class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // Prints `set`, the set the main window shows, in the words of `texts`; the choice goes
  // into `settings`. All three are the main window's.
  TForm4(config::Settings& settings, const i18n::Texts& texts, const ParameterSet& set, QWidget* parent = nullptr);
  ~TForm4() override;

  QGroupBox* RadioGroup1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;  // with memo, DruckModus 1
  QRadioButton* RadioButton2 = nullptr;  // without memo, DruckModus 0
  QRadioButton* RadioButton3 = nullptr;  // memo only, DruckModus 2
  QPushButton* Button1 = nullptr;

  // Fills in what only the main window knows (control, file, memo, logo) at the moment of
  // printing. The main window's glue installs it.
  std::function<void(print::PrintInputs&)> MainWindowInputs;

  // On every activation: the choice of DruckModus marked, the texts of the language.
  void FormActivate();
  // Marks the choice that belongs to DruckModus; none for a value other than 0, 1, 2.
  void MarkChoice();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  // The print job; the dialog is hidden afterwards in every case.
  void Button1Click();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void PrintJob();

  WindowRoom* room_ = nullptr;
  config::Settings& settings_;
  const i18n::Texts& texts_;
  const ParameterSet& set_;
};
