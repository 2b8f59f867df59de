#pragma once
#include <QDialog>
#include <QList>
#include <functional>

#include "history/HistoryQuery.h"
#include "params/ParamFile.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class StepChart;
class WindowRoom;

// The history of the machine in hand: its points; a chosen point's differences against the
// table, which "take into the table" puts into the grid; one parameter's values over time
// as a step chart; sharing with the remote (pull, then push) without blocking the window.
class HistoryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HistoryDialog(QWidget* parent = nullptr);
  ~HistoryDialog() override;

  QTreeWidget* PointList;       // date, who, command, rows changed; newest first
  QTreeWidget* DifferenceList;  // parameter, table, point
  QPushButton* TakeButton;
  QLabel* ChartLabel;
  QComboBox* ParameterBox;      // the parameter of the chart
  StepChart* Chart;
  QLabel* StatusLabel;
  QPushButton* ShareButton;
  QPushButton* OkButton;

  // The table as it stands now (rows, values); the main window gives it.
  std::function<ParamFile()> TableNow;
  // The point's differences to take into the table (those the table has a row for).
  std::function<void(const QList<history::RowDifference>& rows)> OnTake;

  // Shows `machine` of the history in `folder` (empty: the data root's), the chart on
  // parameter `num`, in language `lang`. A machine no one `named` (it bears its control
  // type's name) gets the line that says how to name machines.
  void ShowMachine(const QString& machine, bool named, const QByteArray& num, int lang, const QString& folder = {});
  QString Machine() const { return machine_; }
  // The point chosen in the list; empty for none.
  QString ChosenPoint() const;
  void ChoosePoint(int index);
  void ChooseParameter(const QByteArray& num);
  void TakeClick();
  void ShareClick();
  // Sharing runs on a thread of its own; true while it does.
  bool Sharing() const { return sharing_; }

 signals:
  void SharingEnded();

 private:
  void LoadPoints();
  void ShowDifferences();
  void ShowChart();
  void ShareEnded(bool ok, const QString& text, int received, int sent);
  void ShowStatus(const QString& text);

  WindowRoom* room_ = nullptr;

  QString machine_;
  QString folder_;
  bool named_ = true;
  int lang_ = 1;
  bool sharing_ = false;
  QList<history::RowDifference> differences_;
};
