/*
 * Maps the grid's user-facing row numbers onto a QTableWidget whose horizontal header items stand
 * for row 0, so row r lives in table row r - 1. Rows are filled from a parameter set with their
 * code page 850 bytes decoded. A changed row gets a background and a custom role on its number
 * cell, which the column-0 delegate reads to draw kMarkSign. A value warning is kept as the value
 * cell's tool tip and foreground colour.
 */
#include "app/StringGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/ui/Fonts.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

using platform::DecodeCp850;

namespace {

// A custom item role on a row's number cell that is true while the row is marked; the delegate and
// RowMarked read it.
constexpr int kMarkRole = Qt::UserRole + 1;

// The number cell draws the mark's sign at its right end, in bold, after its own text.
class MarkSignDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The cell's own text and background are drawn first, so the sign lands on top of them.
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(kMarkRole).toBool()) return;
    painter->save();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    const bool selected = option.state & QStyle::State_Selected;
    // The pen follows the selection state so that the sign stays readable on the highlight.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Shrinking the rectangle by 4 px on the right keeps the sign off the cell's border.
    painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                      TStringGrid::kMarkSign);
    painter->restore();
  }
};

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
  setFont(PixelFont(QStringLiteral("Arial"), 12));

  setColumnCount(4);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setCornerButtonEnabled(false);

  verticalHeader()->hide();
  // A minimum of 1 keeps QHeaderView from raising the fixed sizes set below to a larger minimum.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* header = horizontalHeader();
  header->setMinimumSectionSize(1);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  header->setFixedHeight(kRowHeight + 1);
  for (int c = 0; c < 4; ++c) {
    setColumnWidth(c, kColumnWidths[c]);
    // Every header item exists from here on, and SetCells writes row 0 through it without a null
    // check.
    setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
  }

  setItemDelegateForColumn(0, new MarkSignDelegate(this));

  SetFixedColor(QColor(152, 184, 233));
  // Counted as this class counts rows, 1000 means 999 table rows under the header, with row 1
  // selected.
  SetRowCount(kInitialRows);
  SetRow(1);
}

// For example, 999 table rows give 1000, the header row included.
int TStringGrid::RowCount() const { return rowCount() + 1; }

// A value of 1 or less leaves no table rows; SetRowCount(5) gives 4 table rows and a RowCount() of
// 5.
void TStringGrid::SetRowCount(int rows) { setRowCount(rows > 1 ? rows - 1 : 0); }

QString TStringGrid::Cells(int col, int row) const {
  const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
  return it ? it->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  // A cell outside the grid is ignored rather than created.
  if (col < 0 || col >= columnCount() || row < 0 || row >= RowCount()) return;
  if (row == 0) {
    horizontalHeaderItem(col)->setText(text);
    return;
  }
  // A cell that was never written has no item yet, and the first write creates it.
  if (QTableWidgetItem* it = item(row - 1, col)) it->setText(text);
  else setItem(row - 1, col, new QTableWidgetItem(text));
}

// currentRow() is -1 when nothing is selected, which gives 0.
int TStringGrid::Row() const { return currentRow() + 1; }

void TStringGrid::SetRow(int row) {
  if (row >= 1 && row < RowCount()) setCurrentCell(row - 1, 0);
}

void TStringGrid::SetFixedColor(const QColor& color) {
  fixedColor_ = color;
  // The colour is set through a style sheet: color.name() gives the #rrggbb form, for example
  // #98b8e9 for 152, 184, 233.
  horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background-color: %1; color: black;"
                     " border: none; border-right: 1px solid #808080;"
                     " border-bottom: 1px solid #808080; padding-left: 2px; }")
          .arg(color.name()));
}

void TStringGrid::FillRow(const ParameterSet& set, int i) {
  // A row at or beyond RowCount() is dropped by SetCells, so a short grid just shows fewer
  // entries.
  if (i < 1 || i >= kTableSlots) return;
  SetCells(0, i, DecodeCp850(set.ParNum[i]));
  SetCells(1, i, DecodeCp850(FormatValueCell(set.ParWert[i])));
  SetCells(2, i, DecodeCp850(set.ParFunktion[i]));
  // For example, a min of 0 and a max of 99 give "0 / 99".
  SetCells(3, i, DecodeCp850(set.ParMin[i]) + QStringLiteral(" / ") + DecodeCp850(set.ParMax[i]));
}

void TStringGrid::SetRowMarked(int row, bool marked) {
  // An unchanged state returns here, before any empty cell gets an item.
  if (row < 1 || row >= RowCount() || RowMarked(row) == marked) return;
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* it = item(row - 1, c);
    // Missing items are created so that empty cells take the mark colour too.
    if (!it) setItem(row - 1, c, it = new QTableWidgetItem());
    if (marked) it->setBackground(kMarkColor);
    else it->setData(Qt::BackgroundRole, QVariant());
  }
  // The number cell's item exists here, because the loop has created it where it was missing.
  item(row - 1, 0)->setData(kMarkRole, marked);
}

void TStringGrid::SetValueWarning(int row, const QString& why) {
  // Equal texts return early, so clearing a warning on a cell that was never written creates no
  // item.
  if (row < 1 || row >= RowCount() || ValueWarning(row) == why) return;
  QTableWidgetItem* it = item(row - 1, 1);
  if (!it) setItem(row - 1, 1, it = new QTableWidgetItem());
  it->setToolTip(why);
  // The tool tip doubles as the warning's state, and ValueWarning reads it back from there.
  if (why.isEmpty()) it->setData(Qt::ForegroundRole, QVariant());
  else it->setForeground(kWarningColor);
}

QString TStringGrid::ValueWarning(int row) const {
  const QTableWidgetItem* it = row >= 1 && row < RowCount() ? item(row - 1, 1) : nullptr;
  return it ? it->toolTip() : QString();
}

bool TStringGrid::RowMarked(int row) const {
  const QTableWidgetItem* it = row >= 1 && row < RowCount() ? item(row - 1, 0) : nullptr;
  return it && it->data(kMarkRole).toBool();
}
