// The main window's glue for changed rows: the marks in the grid and the count beside the
// file name, the question before changes are thrown away, undo and redo of the set's edits.
// What counts as changed, and the steps, are params/EditState.h.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QPlainTextEdit>
#include <algorithm>

#include "app/TForm1.h"
#include "i18n/LanguageTables.h"
#include "link/ValueConversion.h"
#include "link/ui/TForm3.h"
#include "params/EditState.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"

namespace {

constexpr int kCountWidth = 150;
constexpr int kCountGap = 6;

const QKeySequence kUndo(Qt::CTRL | Qt::Key_Z);
const QKeySequence kRedo(Qt::CTRL | Qt::Key_Y);
const QKeySequence kRedoShift(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);

bool Is(const QKeyEvent* key, const QKeySequence& sequence) {
  return QKeySequence(key->keyCombination()) == sequence;
}

// While the value or comment field has typing of its own to take back, Ctrl+Z is the
// field's; once it has none, the keys undo and redo the set's steps.
class FieldUndoKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* field = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!field) return false;
    if (Is(key, kUndo)) return !field->isUndoAvailable();
    if (Is(key, kRedo) || Is(key, kRedoShift)) return !field->isRedoAvailable();
    return false;
  }
};

// The cell a value shows: the editor's switch texts as it stores them, all else right-aligned.
QString CellOf(const QByteArray& value) {
  const bool editorSwitch = value == "  ON" || value == " OFF";
  return platform::DecodeCp850(editorSwitch ? value : FormatValueCell(value));
}

// Undo and redo wait while a command runs: its values are still coming in.
bool CommandRunning(const TForm1& f) {
  TForm3* transfer = f.Windows.Transfer();
  return transfer && transfer->Engine().Link().RunningOp != Operation::None;
}

// What the count and the questions name: "3", "3 + MEMO", "MEMO + STEUERUNG", with the
// words of the memo's and the control's frames.
QString ChangedItems(const SetChanges& changes, int lang) {
  const i18n::MainWindowTexts* words = i18n::MainTexts(lang, false);
  if (!words) words = &i18n::DesignMainTexts();
  QStringList items;
  if (changes.rows > 0) items << QString::number(changes.rows);
  if (changes.memo) items << words->memoGroup.trimmed();
  if (changes.control) items << words->controlGroup.trimmed();
  return items.join(QStringLiteral(" + "));
}

void ShowCount(TForm1& f, const SetChanges& changes) {
  const QString text = i18n::ChangedRowsTextsOf(f.Config.Sprache).count;
  const QString items = ChangedItems(changes, f.Config.Sprache);
  f.ChangedRows->setText(text.isEmpty() ? TStringGrid::kMarkSign + QLatin1Char(' ') + items : text.arg(items));
  f.ChangedRows->setVisible(changes.Any());
  // At the right of the file field, as wide as its text needs; the file name gives way to it.
  const int full = f.GroupBox2->width() - 16;
  const int width = std::min(std::max(kCountWidth, f.ChangedRows->sizeHint().width() + 12), full / 2);
  f.ChangedRows->setGeometry(f.GroupBox2->width() - 8 - width, f.AktFile->y(), width, f.AktFile->height());
  f.AktFile->resize(changes.Any() ? full - width - kCountGap : full, f.AktFile->height());
}

// After undo or redo, the memo and the control line as the step left them.
void ShowTexts(TForm1& f) {
  const SetTexts& texts = f.Set.Edits.Texts();
  if (texts == f.ShownTexts()) return;
  f.ShowMemoLines(texts.memo);
  f.Control->setText(platform::DecodeCp850(texts.control));
}

// After undo or redo: the rows' cells and marks, and the edit strip when it shows one of them.
void ShowRestored(TForm1& f, const QList<int>& rows) {
  for (int row : rows) f.StringGrid1->SetCells(1, row, CellOf(f.Set.ParWert[row]));
  ShowTexts(f);
  f.ShowEditState();
  if (rows.contains(f.StringGrid1->Row())) f.OpenParam();
}

}  // namespace

void TForm1::HookUpEditState() {
  ChangedRows = new QLabel(GroupBox2);
  ChangedRows->setGeometry(GroupBox2->width() - 8 - kCountWidth, AktFile->y(), kCountWidth,
                           AktFile->height());
  QFont bold = PixelFont(QStringLiteral("Arial"), 13);
  bold.setBold(true);
  ChangedRows->setFont(bold);
  ChangedRows->setAlignment(Qt::AlignCenter);
  ChangedRows->setAutoFillBackground(true);
  QPalette marked = ChangedRows->palette();
  marked.setColor(QPalette::Window, TStringGrid::kMarkColor);
  marked.setColor(QPalette::WindowText, Qt::black);
  ChangedRows->setPalette(marked);
  ChangedRows->hide();
  // The mark follows the memo as it is typed; the step comes when the memo is left.
  connect(Memo, &QPlainTextEdit::textChanged, this, &TForm1::ShowChangeCount);

  auto* fieldKeys = new FieldUndoKeys(this);
  AktParWert->installEventFilter(fieldKeys);
  KundeParam->installEventFilter(fieldKeys);
  const auto shortcut = [this](const QKeySequence& keys, auto slot) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
  };
  shortcut(kUndo, &TForm1::UndoEdit);
  shortcut(kRedo, &TForm1::RedoEdit);
  shortcut(kRedoShift, &TForm1::RedoEdit);
}

void TForm1::ShowChangeCount() { ShowCount(*this, Set.Edits.ChangesWith(Set, ShownTexts())); }

void TForm1::ShowRowState(int row) {
  StringGrid1->SetRowMarked(row, Set.Edits.Changed(Set, row));
  // A value read is stored as the control sent it; one outside its limits is shown as such.
  StringGrid1->SetValueWarning(row, OutsideLimits(Set, row, Set.ParWert[row]));
  ShowCount(*this, Set.Edits.ChangesWith(Set, ShownTexts()));
}

void TForm1::ShowEditState() {
  const int rows = StringGrid1->RowCount();
  for (int row = 1; row < rows; ++row) {
    StringGrid1->SetRowMarked(row, Set.Edits.Changed(Set, row));
    StringGrid1->SetValueWarning(row, row <= Set.EntryCount() && !Set.IsHeadingRow(row) ? OutsideLimits(Set, row, Set.ParWert[row]) : QString());
  }
  ShowCount(*this, Set.Edits.ChangesWith(Set, ShownTexts()));
}

bool TForm1::MayDiscardChanges(bool quitting) {
  CommitTextsEdit();
  const auto question = [this, quitting] {
    const SetChanges changes = Set.Edits.ChangesWith(Set, ShownTexts());
    const i18n::ChangedRowsTexts texts = i18n::ChangedRowsTextsOf(Config.Sprache);
    const QString text = quitting ? texts.discardOnQuit : texts.discardOnOpen;
    return text.isEmpty() ? text : text.arg(ChangedItems(changes, Config.Sprache));
  };
  if (!Set.Edits.ChangesWith(Set, ShownTexts()).Any()) return true;
  // A read-all may go on while the question is shown: its count follows.
  return dialogs::ConfirmYesDefaultNo(question(), question);
}

void TForm1::UndoEdit() {
  if (CommandRunning(*this)) return;
  // Typing in the memo since it was last left is the step to undo first.
  CommitTextsEdit();
  ShowRestored(*this, Set.Edits.Undo(Set));
}

void TForm1::RedoEdit() {
  if (!CommandRunning(*this)) ShowRestored(*this, Set.Edits.Redo(Set));
}
