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
#include <functional>

#include "app/handlers/MainWindowEditState.h"

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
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
  if (texts == ShownTexts(f)) return;
  ShowMemoLines(*f.Memo, texts.memo);
  f.Control->setText(platform::DecodeCp850(texts.control));
}

// After undo or redo: the rows' cells and marks, and the edit strip when it shows one of them.
void ShowRestored(TForm1& f, const QList<int>& rows) {
  for (int row : rows) f.StringGrid1->SetCells(1, row, CellOf(f.Set.ParWert[row]));
  ShowTexts(f);
  f.Marks.ShowEditState();
  if (rows.contains(f.StringGrid1->Row())) f.OpenParam();
}

}  // namespace

void EditMarks::HookUp() {
  TForm1& f = f_;
  f.ChangedRows = new QLabel(f.GroupBox2);
  f.ChangedRows->setGeometry(f.GroupBox2->width() - 8 - kCountWidth, f.AktFile->y(), kCountWidth,
                             f.AktFile->height());
  QFont bold = PixelFont(QStringLiteral("Arial"), 13);
  bold.setBold(true);
  f.ChangedRows->setFont(bold);
  f.ChangedRows->setAlignment(Qt::AlignCenter);
  f.ChangedRows->setAutoFillBackground(true);
  QPalette marked = f.ChangedRows->palette();
  marked.setColor(QPalette::Window, TStringGrid::kMarkColor);
  marked.setColor(QPalette::WindowText, Qt::black);
  f.ChangedRows->setPalette(marked);
  f.ChangedRows->hide();
  // The mark follows the memo as it is typed; the step comes when the memo is left.
  QObject::connect(f.Memo, &QPlainTextEdit::textChanged, &f, [this] { ShowChangeCount(); });

  auto* fieldKeys = new FieldUndoKeys(&f);
  f.AktParWert->installEventFilter(fieldKeys);
  f.KundeParam->installEventFilter(fieldKeys);
  const auto shortcut = [&f](const QKeySequence& keys, std::function<void()> slot) {
    QObject::connect(new QShortcut(keys, &f), &QShortcut::activated, &f, std::move(slot));
  };
  shortcut(kUndo, [this] { UndoEdit(); });
  shortcut(kRedo, [this] { RedoEdit(); });
  shortcut(kRedoShift, [this] { RedoEdit(); });
}

void EditMarks::ShowChangeCount() { ShowCount(f_, f_.Set.Edits.ChangesWith(f_.Set, ShownTexts(f_))); }

void EditMarks::ShowRowState(int row) {
  const ParameterSet& set = f_.Set;
  f_.StringGrid1->SetRowMarked(row, set.Edits.Changed(set, row));
  // A value read is stored as the control sent it; one outside its limits is shown as such.
  f_.StringGrid1->SetValueWarning(row, OutsideLimits(set, row, set.ParWert[row]));
  ShowChangeCount();
}

void EditMarks::ShowEditState() {
  const ParameterSet& set = f_.Set;
  const int rows = f_.StringGrid1->RowCount();
  for (int row = 1; row < rows; ++row) {
    f_.StringGrid1->SetRowMarked(row, set.Edits.Changed(set, row));
    f_.StringGrid1->SetValueWarning(row, row <= set.EntryCount() && !set.IsHeadingRow(row) ? OutsideLimits(set, row, set.ParWert[row]) : QString());
  }
  ShowChangeCount();
}

bool EditMarks::MayDiscardChanges(bool quitting) {
  f_.CommitTextsEdit();
  const ParameterSet& set = f_.Set;
  const auto question = [this, &set, quitting] {
    const SetChanges changes = set.Edits.ChangesWith(set, ShownTexts(f_));
    const i18n::ChangedRowsTexts texts = i18n::ChangedRowsTextsOf(f_.Config.Sprache);
    const QString text = quitting ? texts.discardOnQuit : texts.discardOnOpen;
    return text.isEmpty() ? text : text.arg(ChangedItems(changes, f_.Config.Sprache));
  };
  if (!set.Edits.ChangesWith(set, ShownTexts(f_)).Any()) return true;
  // A read-all may go on while the question is shown: its count follows.
  return dialogs::ConfirmYesDefaultNo(question(), question);
}

void EditMarks::UndoEdit() {
  if (CommandRunning(f_)) return;
  // Typing in the memo since it was last left is the step to undo first.
  f_.CommitTextsEdit();
  ShowRestored(f_, f_.Set.Edits.Undo(f_.Set));
}

void EditMarks::RedoEdit() {
  if (!CommandRunning(f_)) ShowRestored(f_, f_.Set.Edits.Redo(f_.Set));
}
