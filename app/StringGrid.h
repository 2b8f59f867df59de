#pragma once
#include <QColor>
#include <QTableWidget>

// The parameter grid. Rows are counted as the user sees them: row 0 is the fixed header
// row, entry i of the parameter table is row i. Cells hold Unicode text; the table's code
// page 850 bytes are decoded on the way in.
class ParameterSet;

class TStringGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TStringGrid(QWidget* parent = nullptr);

  // Header row included: 1000 before any file, N + 1 with N entries.
  int RowCount() const;
  void SetRowCount(int rows);

  // Row 0 is the header row.
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);

  // The current (selected) row, 1 .. RowCount() - 1; 0 when there is none.
  int Row() const;
  void SetRow(int row);

  // Background of the header row.
  QColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(const QColor& color);

  // Row i from entry i of the set: number, value right-aligned in 5, function, "min / max".
  void FillRow(const ParameterSet& set, int i);

  // A marked row (changed since the set was opened or stored) has its cells on kMarkColor
  // and kMarkSign at the end of its number cell, so that it reads without colour too. The
  // cells' texts stay as they are.
  void SetRowMarked(int row, bool marked);
  bool RowMarked(int row) const;
  // A value outside its row's limits (as the control may hold it): the value cell in
  // kWarningColor, with `why` as its tooltip. Empty: an ordinary cell.
  void SetValueWarning(int row, const QString& why);
  QString ValueWarning(int row) const;
  static inline const QColor kWarningColor{200, 0, 0};
  static inline const QColor kMarkColor{255, 226, 140};
  static inline const QString kMarkSign{QStringLiteral("*")};

  static constexpr int kInitialRows = 1000;
  static constexpr int kRowHeight = 18;
  static constexpr int kColumnWidths[4] = {84, 53, 617, 79};

 private:
  QColor fixedColor_;
};
