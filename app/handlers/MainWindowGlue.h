#pragma once
#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <utility>
#include <vector>

#include "params/EditState.h"

class QPlainTextEdit;
class QString;
class QToolButton;
class TForm1;
struct ServiceRecord;

// The main window's glue that is no handler of its own: it works on the window it is given.

// The controls at their design positions (TForm1Build.cpp) on the canvas (TForm1Layout.cpp).
void BuildCanvas(TForm1& f);
void BuildControls(TForm1& f);

// Once, when the window is built: the grid, the edit strip, the memo and Timer2 to the
// editing handlers; file drops; the keys of the buttons.
void HookUpEditing(TForm1& f);
void HookUpDrops(TForm1& f);
void HookUpShortcuts(TForm1& f);

// The key of every toolbar and transfer button, and the tool tip a button shows (its hint,
// and its key on a line of its own).
QList<std::pair<QToolButton*, QKeySequence>> ButtonKeys(const TForm1& f);
QString ShownToolTip(const TForm1& f, const QToolButton* button);

// The memo as file lines, one per paragraph; and shown from them.
std::vector<QByteArray> MemoLines(const QPlainTextEdit& memo);
void ShowMemoLines(QPlainTextEdit& memo, const std::vector<QByteArray>& lines);
// The memo and the control line as they stand.
SetTexts ShownTexts(const TForm1& f);

// A transfer command has ended, its record not yet kept: the values it read become one undo
// step, a read-all or compare keeps its snapshot (MainWindowCommandEnd.cpp).
void TransferCommandEnded(TForm1& f, ServiceRecord& record);
