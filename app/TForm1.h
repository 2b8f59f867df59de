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

#include "app/OwnedWindows.h"
#include "app/PaintBox.h"
#include "app/StringGrid.h"
#include "config/Settings.h"
#include "i18n/Texts.h"
#include "params/EditState.h"
#include "params/ParameterSet.h"
#include "params/TypeAhead.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QToolButton;
class TForm3;
struct ServiceRecord;
namespace history {
class Keeper;
struct RowDifference;
}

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
  // The edit strip, decided when a row is selected: the entry is an ON/OFF switch, its value
  // cell at that moment, the comment the field showed as last stored.
  bool OnOffParam = false;
  QString PrevValueText;
  QString ShownComment;
  // The grid's type-ahead search.
  TypeAheadSearch GridSearch;
  // Index of the next frame of the status animation, 0..2.
  int32_t AnimFrame = 0;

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

  // Frames 0, 1, 2 of the status animation (89 x 65).
  QList<QPixmap> ImageList2;

  QTimer* Timer1 = nullptr;  // 500 ms, running: animation and link state
  QTimer* Timer2 = nullptr;  // 3000 ms, stopped: ends a type-ahead search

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
  // A file dropped on the window (handlers/MainWindowDrop.cpp): as the open button, a value
  // being typed stored first.
  void DropParamFile(const QString& path);
  void HookUpDrops();
  // The memo as file lines: one per paragraph; and shown from them.
  std::vector<QByteArray> MemoLines() const;
  void ShowMemoLines(const std::vector<QByteArray>& lines);
  // The memo and the control line as they stand.
  SetTexts ShownTexts() const;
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
  // Connects the grid, the edit strip, the memo and Timer2 to the handlers above.
  void HookUpEditing();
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
  // Hands the transfer window what it needs of this window (the request of a command, the
  // grid's value cells, the end of a command, pending edits, the animation); once for each.
  void HookUpTransferWindow(TForm3& transfer);
  // A transfer command has ended, its record not yet kept: the values it read become one
  // undo step, a read-all or compare keeps its snapshot (handlers/MainWindowCommandEnd.cpp).
  void TransferCommandEnded(ServiceRecord& record);
  // The history (handlers/MainWindowHistory.cpp): the point a read-all, compare, write-all or
  // apply leaves; the history dialog of the machine in hand; a point's values taken into the
  // table as one undo step, nothing sent.
  void KeepHistoryPoint(ServiceRecord& record);
  void SpeedButton12Click();
  void TakeHistoryValues(const QList<history::RowDifference>& rows);
  // The machine's name as the options dialog gives it, else the set's default.
  QString MachineInHand() const;
  // The name given to the machine on the port, beside the control line; none hides it.
  void ShowMachineName();

  // Changed rows (handlers/MainWindowEditState.cpp): the mark of one row and the count, or
  // of every row; the question before changes are thrown away by opening another file or
  // by quitting (true: go on); undo and redo of the set's edits and their keys.
  void ShowRowState(int row);
  void ShowEditState();
  // Only the count beside the file name.
  void ShowChangeCount();
  bool MayDiscardChanges(bool quitting);
  void UndoEdit();
  void RedoEdit();
  void HookUpEditState();

  // The key of every toolbar and transfer button (handlers/MainWindowKeys.cpp), the tool tip
  // a button shows (its hint, and its key on a line of its own), and their hook-up.
  QList<std::pair<QToolButton*, QKeySequence>> ButtonKeys() const;
  QString ShownToolTip(const QToolButton* button) const;
  void HookUpShortcuts();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildCanvas();
  void BuildToolbar();
  void BuildLogoPanel();
  void BuildGridAndEditStrip();
  void BuildStatusFields();
  void BuildTransferPanel();
  void BuildTimers();

  std::unique_ptr<history::Keeper> historyKeeper_;
  bool startupDone_ = false;
  QPointer<TForm3> hookedTransfer_;
  // False when the configuration folder could neither be found nor created.
  bool configStorable_ = true;
};
