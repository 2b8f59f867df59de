// The main window's glue for editing the selected entry: leaving the value field stores a
// value within its limits, leaving the comment field stores the comment, Enter walks value
// field, comment field and grid, Escape goes back to row 1 and resets the link, and typing
// in the grid searches a parameter number. The rules themselves are params/ValueEdit.h and
// params/TypeAhead.h.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QValidator>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
#include "link/ui/TForm3.h"
#include "params/EditState.h"
#include "params/ParameterSet.h"
#include "params/SelectEntry.h"
#include "params/TypeAhead.h"
#include "params/ValueEdit.h"
#include "platform/Cp850.h"
#include "platform/ui/Dialogs.h"
#include "serial/ui/WindowHooks.h"

namespace {

constexpr char16_t kEscape = 27;
constexpr char16_t kEnter = '\r';

// The header row while a search is under way, and once it has ended.
const QColor kSearching(255, 0, 0);
const QColor kSearchOver(80, 116, 211);

// What the comment field shows is what is stored: a character code page 850 lacks cannot
// be typed, and a pasted text loses exactly those characters before the user's eyes.
class Cp850Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    const QString kept = Cp850Typable(input);
    if (kept.size() != input.size()) {
      pos = static_cast<int>(Cp850Typable(input.left(pos)).size());
      input = kept;
    }
    return Acceptable;
  }
};

// A field is left when the focus moves on to another control of the main window; a
// window that merely loses the focus to another one (a box, a dialog) keeps its field.
bool FieldLeft(const TForm1& form, QObject* field, const QFocusEvent* event) {
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    return false;
  QWidget* now = QApplication::focusWidget();
  return now && now != field && form.isAncestorOf(now);
}

// Every typed character of the grid and both fields passes FormKeyPress first. The focus
// of the Tab keys stays Qt's; a key FormKeyPress used up goes no further.
class EditEvents : public QObject {
 public:
  explicit EditEvents(TForm1& form) : QObject(&form), f_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      if (FieldLeft(f_, watched, static_cast<QFocusEvent*>(event))) {
        if (watched == f_.AktParWert) f_.CloseParam();
        else if (watched == f_.KundeParam) f_.CloseKundeParam();
        else if (watched == f_.Memo) {
          f_.MaxLaenge();
          f_.CommitTextsEdit();
        }
      }
      return false;
    }
    // A click into the empty value field puts the caret at its start: behind the mask's
    // blanks, where a click on the right leaves it, typed digits would be dropped.
    if (event->type() == QEvent::MouseButtonRelease && watched == f_.AktParWert &&
        f_.AktParWert->text().isEmpty()) {
      f_.AktParWert->setCursorPosition(0);
      return false;
    }
    if (event->type() != QEvent::KeyPress || watched == f_.Memo) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key;
    switch (keyEvent->key()) {
      case Qt::Key_Escape: key = QChar(kEscape); break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key = QChar(kEnter); break;
      case Qt::Key_Tab:
      case Qt::Key_Backtab: return false;
      default:
        if (keyEvent->text().isEmpty()) return false;
        key = keyEvent->text().front();
    }
    f_.FormKeyPress(key);
    return key.isNull();
  }

 private:
  TForm1& f_;
};

// The row's comment, when the user changed the one shown.
void StoreComment(TForm1& f, int r) {
  QByteArray comment;
  if (!CommentToStore(f.KundeParam->text(), f.Entry.ShownComment, &comment)) return;
  f.Set.ParKommentar[r] = comment;
  f.Entry.ShownComment = f.KundeParam->text();
}

// One undo step for the row's edit, and its mark.
void EditDone(TForm1& f, int r, const RowState& before) {
  f.Set.Edits.Done({{r, before, f.Set.CurrentRow(r)}});
  f.Marks.ShowRowState(r);
}

// A row of the table that is not a heading, judged by its number cell as on selection.
bool EditableRow(const TForm1& f, int r) {
  return r >= 1 && r < kTableSlots && r < f.StringGrid1->RowCount() &&
         f.StringGrid1->Cells(0, r) != platform::DecodeCp850(kHeadingNum);
}

// The link starts afresh through the transfer engine, the one place that resets it:
// dialect 0 unconfirmed, no command, an empty receive buffer, the port of the settings
// reopened. A port that cannot be opened is reported as the port reports it.
void ResetLink(const TForm1& f) {
  TForm3* transfer = f.Windows.Transfer();
  if (!transfer) return;
  // A command still waiting for its port never begins: its window goes as on its close box.
  if (transfer->Connecting()) transfer->close();
  DeliverReportingPortErrors(*transfer->SerialPort1, [&f, transfer] {
    transfer->Engine().ResetLink(f.Config.ComPort);
    return true;
  });
}

}  // namespace

void HookUpEditing(TForm1& f) {
  auto* events = new EditEvents(f);
  for (QWidget* w : {static_cast<QWidget*>(f.StringGrid1), static_cast<QWidget*>(f.AktParWert),
                     static_cast<QWidget*>(f.KundeParam), static_cast<QWidget*>(f.Memo)})
    w->installEventFilter(events);
  f.KundeParam->setValidator(new Cp850Validator(f.KundeParam));
  // Tab and Enter go the same way: value field, comment field, grid. In the grid, Tab
  // leaves it rather than moving between its cells.
  QWidget::setTabOrder(f.AktParWert, f.KundeParam);
  QWidget::setTabOrder(f.KundeParam, f.StringGrid1);
  f.StringGrid1->setTabKeyNavigation(false);
  QObject::connect(f.TypeAhead.Timer2, &QTimer::timeout, &f, &TForm1::Timer2Timer);
}

bool TForm1::CloseParam() {
  const int r = StringGrid1->Row();
  if (!EditableRow(*this, r)) return true;
  // A switch typed as neither ON nor OFF keeps the value the row has now, also when it was
  // changed since the row was selected.
  const ValueEdit edit = Entry.OnOffParam ? EditSwitchValue(AktParWert->text(), StringGrid1->Cells(1, r))
                                    : EditNumericValue(Set, AktParWert->text(), r);
  if (edit.outcome == ValueEdit::Refused) {
    AktParWert->clear();
    dialogs::Warning(Texts.TxtValueOutOfLimits);
    return false;
  }
  if (edit.outcome == ValueEdit::Nothing) return true;
  const RowState before = Set.CurrentRow(r);
  StringGrid1->SetCells(1, r, platform::DecodeCp850(edit.cell));
  Set.ParWert[r] = edit.parWert;
  StoreComment(*this, r);
  EditDone(*this, r, before);
  // Stored: the text no longer stands for a value still to come (a transfer that brings
  // the row a new value empties it).
  AktParWert->setModified(false);
  return true;
}

bool TForm1::CommitPendingEdit() {
  CommitTextsEdit();
  // A window that lost the focus keeps its focus widget: the field is still being edited.
  if (focusWidget() == AktParWert) return CloseParam();
  if (focusWidget() == KundeParam) CloseKundeParam();
  return true;
}

void TForm1::CommitTextsEdit() {
  Set.Edits.TextsEdited(ShownTexts(*this));
  Marks.ShowEditState();
}

void TForm1::CloseKundeParam() {
  const int r = StringGrid1->Row();
  if (!EditableRow(*this, r)) return;
  const RowState before = Set.CurrentRow(r);
  StoreComment(*this, r);
  EditDone(*this, r, before);
}

void TForm1::FormKeyPress(QChar& Key) {
  if (Key == QChar(kEscape)) {
    if (StringGrid1->Row() != 1) StringGrid1->SetRow(1);
    ResetLink(*this);
  }
  QWidget* focused = focusWidget();
  if (Key == QChar(kEnter)) {
    QWidget* next = focused == AktParWert   ? static_cast<QWidget*>(KundeParam)
                    : focused == KundeParam ? static_cast<QWidget*>(StringGrid1)
                                            : static_cast<QWidget*>(AktParWert);
    next->setFocus(Qt::TabFocusReason);
    Key = QChar();
    return;
  }
  if (focused == AktParWert || focused == KundeParam) return;

  if (!TypeAhead.Timer2->isActive()) TypeAhead.Timer2->start();
  StringGrid1->SetFixedColor(kSearching);
  const TypeAheadStep step = ContinueTypeAhead(Set, TypeAhead.Search, Key);
  if (step.row != 0) StringGrid1->SetRow(step.row);
  if (step.over) {
    StringGrid1->SetFixedColor(kSearchOver);
    // Nothing is left for the timer to end; the next search gets its full time.
    TypeAhead.Timer2->stop();
  }
  Key = QChar();
}

void TForm1::Timer2Timer() {
  EndTypeAhead(TypeAhead.Search);
  TypeAhead.Timer2->stop();
  StringGrid1->SetFixedColor(kSearchOver);
}

void TForm1::MaxLaenge() {}
