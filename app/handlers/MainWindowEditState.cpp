// The main window's glue for changed rows: the marks in the grid and the count beside the
// file name, the question before changes are thrown away, undo and redo of the set's edits,
// and the keyboard shortcuts of the toolbar. What counts as changed, and the steps, are
// params/EditState.h.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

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
bool CommandRunning() { return Form3 && Form3->Engine().Link().RunningOp != Operation::None; }

void ShowCount(TForm1& f, int count) {
  const QString text = i18n::ChangedRowsTextsOf(f.Config.Sprache).count;
  const QString number = QString::number(count);
  f.ChangedRows->setText(text.isEmpty() ? TStringGrid::kMarkSign + QLatin1Char(' ') + number
                                        : text.arg(number));
  f.ChangedRows->setVisible(count > 0);
  // The file name gives way to the count while it is shown.
  const int full = f.GroupBox2->width() - 16;
  f.AktFile->resize(count > 0 ? full - kCountWidth - kCountGap : full, f.AktFile->height());
}

// After undo or redo: the rows' cells and marks, and the edit strip when it shows one of them.
void ShowRestored(TForm1& f, const QList<int>& rows) {
  for (int row : rows) f.StringGrid1->SetCells(1, row, CellOf(f.Set.ParWert[row]));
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

  auto* fieldKeys = new FieldUndoKeys(this);
  AktParWert->installEventFilter(fieldKeys);
  KundeParam->installEventFilter(fieldKeys);
  const auto shortcut = [this](const QKeySequence& keys, auto slot) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
  };
  shortcut(kUndo, &TForm1::UndoEdit);
  shortcut(kRedo, &TForm1::RedoEdit);
  shortcut(kRedoShift, &TForm1::RedoEdit);
  // Exactly what the toolbar buttons do: their own click, through their own handlers.
  const std::pair<QKeySequence, QToolButton*> toolbar[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), SpeedButton6},
      {QKeySequence(Qt::CTRL | Qt::Key_S), SpeedButton7},
      {QKeySequence(Qt::CTRL | Qt::Key_P), SpeedButton8}};
  for (const auto& [keys, button] : toolbar)
    connect(new QShortcut(keys, this), &QShortcut::activated, button, &QToolButton::click);
}

void TForm1::ShowRowState(int row) {
  StringGrid1->SetRowMarked(row, Set.Edits.Changed(Set, row));
  // A value read is stored as the control sent it; one outside its limits is shown as such.
  StringGrid1->SetValueWarning(row, OutsideLimits(Set, row, Set.ParWert[row]));
  ShowCount(*this, Set.Edits.ChangedCount(Set));
}

void TForm1::ShowEditState() {
  const int rows = StringGrid1->RowCount();
  for (int row = 1; row < rows; ++row) {
    StringGrid1->SetRowMarked(row, Set.Edits.Changed(Set, row));
    StringGrid1->SetValueWarning(row, row <= Set.EntryCount() && !Set.IsHeadingRow(row) ? OutsideLimits(Set, row, Set.ParWert[row]) : QString());
  }
  ShowCount(*this, Set.Edits.ChangedCount(Set));
}

bool TForm1::MayDiscardChanges(bool quitting) {
  const int count = Set.Edits.ChangedCount(Set);
  if (count == 0) return true;
  const i18n::ChangedRowsTexts texts = i18n::ChangedRowsTextsOf(Config.Sprache);
  const QString question = quitting ? texts.discardOnQuit : texts.discardOnOpen;
  return dialogs::ConfirmYesDefaultNo(question.isEmpty() ? question : question.arg(count));
}

void TForm1::UndoEdit() {
  if (!CommandRunning()) ShowRestored(*this, Set.Edits.Undo(Set));
}

void TForm1::RedoEdit() {
  if (!CommandRunning()) ShowRestored(*this, Set.Edits.Redo(Set));
}
