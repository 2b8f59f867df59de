#pragma once
#include <QKeySequence>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/MainWindowState.h"
#include "app/OwnedWindows.h"
#include "app/PaintBox.h"
#include "app/StringGrid.h"
#include "app/handlers/MainWindowEditState.h"
#include "app/handlers/MainWindowHistory.h"
#include "config/Settings.h"
#include "i18n/Texts.h"
#include "params/EditState.h"
#include "params/ParameterSet.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QToolButton;

// The main window. Its widgets carry the designer's names and are public, so that the
// handlers of every subsystem reach them directly (f.StringGrid1, f.Memo, ...).
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls stand at their design positions on Canvas, which fills ScrollBox and is
  // never smaller than kDesignSize (TForm1Layout.cpp).
  static constexpr QSize kDesignSize{1024, 704};
  QScrollArea* ScrollBox = nullptr;
  QWidget* Canvas = nullptr;
  // Moves and grows the controls to the canvas's size: at the design size each stands at
  // its design position.
  void LayOutCanvas();

  // The document: the one set the window shows.
  ParameterSet Set;
  // The settings of the configuration file, read at start and written at the end; the other
  // windows are handed them.
  config::Settings Config;
  // The texts of the language chosen, for this window and the ones it hands them to.
  i18n::Texts Texts;
  // The options, transfer and print windows, once created with this window as their parent.
  OwnedWindows Windows{*this};
  // The name the store dialog proposes: the one chosen at its previous use.
  QString LastStorePath;
  // Time of day at start-up (hours, minutes, seconds); the printout shows it.
  QString StartZeit;
  // What the handlers share besides the controls: the entry the edit strip shows, the grid's
  // type-ahead search, the status animation, the marks of changed rows with undo and redo,
  // the machine's history.
  SelectedEntry Entry;
  GridTypeAhead TypeAhead;
  StatusAnimation Animation;
  EditMarks Marks{*this};
  MachineHistory History{*this};

  // Toolbar: open, store, print, options, new files, homepage.
  QToolButton* SpeedButton6 = nullptr;
  QToolButton* SpeedButton7 = nullptr;
  QToolButton* SpeedButton8 = nullptr;
  QToolButton* SpeedButton9 = nullptr;
  QToolButton* SpeedButton11 = nullptr;
  QToolButton* SpeedButton10 = nullptr;
  // Beside the status fields: the history of the machine in hand.
  QToolButton* SpeedButton12 = nullptr;

  // Logo, language flags (Image2 German .. Image6 Spanish) and version.
  QFrame* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* Image4 = nullptr;
  QLabel* Image5 = nullptr;
  QLabel* Image6 = nullptr;
  QLabel* Label1 = nullptr;

  QFrame* Panel7 = nullptr;
  TStringGrid* StringGrid1 = nullptr;

  // Edit strip of the selected parameter.
  QFrame* Panel8 = nullptr;
  QLabel* AktParNum = nullptr;
  QLineEdit* AktParWert = nullptr;
  QLineEdit* KundeParam = nullptr;
  QLabel* AktParMin = nullptr;

  QGroupBox* GroupBox3 = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Control = nullptr;
  // Beside it, where the machine on the port has a name (the options dialog gives it): the
  // name, under which its history is kept.
  QLabel* MachineField = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* AktFile = nullptr;  // a TPathLabel: the whole path, elided in the middle on screen
  // Beside AktFile while rows are changed: how many, with the grid's mark sign.
  QLabel* ChangedRows = nullptr;

  // Transfer buttons, status animation and the wire dialect digit.
  QFrame* Panel2 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  QLabel* Label4 = nullptr;

  // The start-up work, once: on creation, and again (doing nothing) on activation.
  void FormCreate();
  // Asks before the program ends; CanClose stays true only for OK.
  void FormCloseQuery(bool& CanClose);
  // Writes the configuration file.
  void FormClose();
  // A signal ends the program: nobody is there to answer a question, so a running command
  // is stopped and recorded, the settings kept and the port let go. Unstored changes are
  // not kept. A failure (the settings cannot be kept) is recorded in the service log, never
  // shown in a box.
  void EndOnSignal(int signal);
  void Timer1Timer();

  // Open a parameter file / store the set in a file (handlers/MainWindowFiles.cpp).
  void SpeedButton6Click();
  void SpeedButton7Click();
  // Reads the parameter file at `path` into the table and the window (after the question
  // before changes are discarded); a file that cannot be read leaves everything as it was.
  void OpenParamFileAt(const QString& path);
  // Shows the print options dialog, not modal (handlers/MainWindowPrint.cpp).
  void SpeedButton8Click();
  // Shows the grid's current row in the edit strip (handlers/MainWindowSelect.cpp).
  void OpenParam();
  // The options dialog (handlers/MainWindowOptions.cpp); the maker's homepage and its new
  // parameter files in the browser (handlers/MainWindowLinks.cpp).
  void SpeedButton9Click();
  void SpeedButton10Click();
  void SpeedButton11Click();
  // Editing the selected entry (handlers/MainWindowEdit.cpp): leaving the value field (false
  // when the value was refused) and the comment field, the typed keys of the grid and both
  // fields (a key set to null is used up), the end of a type-ahead search, leaving the memo.
  bool CloseParam();
  void CloseKundeParam();
  void FormKeyPress(QChar& Key);
  void Timer2Timer();
  void MaxLaenge();
  // What every toolbar and transfer button does first: a value or comment still being typed
  // (its field has the focus) is stored exactly as leaving the field stores it, and a memo
  // typed since becomes a step of its own. False when the value was refused (the box has
  // been shown): the button then does nothing more.
  bool CommitPendingEdit();
  // The memo and the control line as they stand become one undo step, when changed.
  void CommitTextsEdit();

  // The transfer buttons (handlers/MainWindowTransfer.cpp): write all, write the selected
  // parameter, read all, read the selected parameter, compare.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  // The history dialog of the machine in hand (handlers/MainWindowHistory.cpp).
  void SpeedButton12Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool startupDone_ = false;
  // False when the configuration folder could neither be found nor created.
  bool configStorable_ = true;
};
