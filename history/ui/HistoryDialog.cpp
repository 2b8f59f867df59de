/*
 * Fills and drives the history dialog. ShowMachine sets the machine, folder and language and fills
 * the parameter box from TableNow; then LoadPoints lists the points and ChooseParameter draws the
 * chart. Choosing a point runs ShowDifferences, which rereads that point's file and keeps in
 * differences_ only the rows that can be taken; TakeClick hands those to OnTake. Each step opens
 * its own Repository on folder_ rather than keeping one open. Sharing pulls, then pushes, on a
 * detached thread and comes back through ShareEnded; sharing_ stops a second share from starting
 * meanwhile.
 */
#include "history/ui/HistoryDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <thread>

#include "history/HistorySync.h"
#include "history/ui/StepChart.h"
#include "i18n/FixedTexts.h"
#include "i18n/HistoryTexts.h"
#include "i18n/LanguageTables.h"
#include "link/ResultLines.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowRoom.h"

namespace {

QString Dated(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// A negative rowsChanged means the count is not known: -1 shows "?", and 3 shows "3".
QString Rows(const history::Point& p) { return p.rowsChanged < 0 ? QStringLiteral("?") : QString::number(p.rowsChanged); }

// A row that one side lacks shows a dash in place of its value; a present value is decoded from
// CP850 and trimmed.
QString Cell(const QByteArray& value, bool missing) {
  return missing ? QStringLiteral("—") : platform::DecodeCp850(value).trimmed();
}

// Setup shared by both lists: flat rows with no expand decoration, one row selected at a time, and
// the whole row highlighted.
QTreeWidget* List(QWidget* parent, const QRect& r) {
  auto* list = new QTreeWidget(parent);
  list->setGeometry(r);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// All geometry below is given in this design size; ShowStatus later hands WindowRoom a taller one
// when the status text needs it.
const QSize kDesign(760, 560);
// The status line beside the buttons: two lines, more where its text needs them.
const QRect kStatus(8, 516, 500, 32);

// Text that ChartValue cannot read, such as a decimal, also gives no limit, so no line is drawn
// for it.
std::optional<double> Limit(const QByteArray& text) {
  // A limit that names another parameter ("#104") has no place on the scale.
  return text.trimmed().startsWith('#') ? std::nullopt : ChartValue(text);
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent) : QDialog(parent) {
  setFont(FormFont());
  room_ = new WindowRoom(this, kDesign, false);
  QWidget* canvas = room_->Canvas();
  // Positions are in kDesign coordinates on the room's canvas: the points sit top left, the
  // differences and the take button top right, and the chart below.
  PointList = List(canvas, QRect(8, 8, 430, 250));
  PointList->setColumnCount(4);
  PointList->header()->resizeSection(0, 110);
  PointList->header()->resizeSection(1, 130);
  PointList->header()->resizeSection(2, 110);
  DifferenceList = List(canvas, QRect(446, 8, 306, 216));
  DifferenceList->setColumnCount(3);
  // Nothing in the difference list is chosen, because Take always takes every takeable row at
  // once.
  DifferenceList->setSelectionMode(QAbstractItemView::NoSelection);
  DifferenceList->header()->resizeSection(0, 90);
  DifferenceList->header()->resizeSection(1, 100);
  TakeButton = new QPushButton(canvas);
  TakeButton->setGeometry(446, 232, 306, 26);
  TakeButton->setAutoDefault(false);
  ChartLabel = new QLabel(canvas);
  ChartLabel->setGeometry(8, 270, 120, 20);
  ParameterBox = new QComboBox(canvas);
  ParameterBox->setGeometry(132, 268, 320, 24);
  Chart = new StepChart(canvas);
  Chart->setGeometry(8, 298, 744, 208);
  StatusLabel = new QLabel(canvas);
  StatusLabel->setGeometry(kStatus);
  StatusLabel->setWordWrap(true);
  ShareButton = new QPushButton(canvas);
  ShareButton->setGeometry(516, 520, 140, 26);
  ShareButton->setAutoDefault(false);
  OkButton = new QPushButton(i18n::fixed::OkCaption(), canvas);
  OkButton->setGeometry(664, 520, 88, 26);
  OkButton->setDefault(true);

  // Each change of the current point rereads that point from the repository.
  connect(PointList, &QTreeWidget::currentItemChanged, this, [this] { ShowDifferences(); });
  connect(TakeButton, &QPushButton::clicked, this, &HistoryDialog::TakeClick);
  connect(ShareButton, &QPushButton::clicked, this, &HistoryDialog::ShareClick);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  // The chart follows the parameter box. ShowMachine silences the box while it refills it, so
  // ChooseParameter draws the chart just once.
  connect(ParameterBox, &QComboBox::currentIndexChanged, this, [this] { ShowChart(); });
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::ShowMachine(const QString& machine, bool named, const QByteArray& num, int lang,
                                const QString& folder) {
  machine_ = machine;
  named_ = named;
  folder_ = folder.isEmpty() ? history::HistoryFolder() : folder;
  // An unknown language number falls back to 1, so the HistoryTextsOf calls never get the empty
  // texts.
  lang_ = i18n::IsLanguage(lang) ? lang : 1;
  const i18n::HistoryTexts t = i18n::HistoryTextsOf(lang_);
  setWindowTitle(t.caption.arg(machine));
  PointList->setHeaderLabels({t.date, t.who, t.command, t.rows});
  DifferenceList->setHeaderLabels({t.parameter, t.table, t.point});
  TakeButton->setText(t.take);
  TakeButton->setToolTip(t.takeHint);
  ShareButton->setText(t.share);
  ShareButton->setToolTip(t.shareHint);
  ChartLabel->setText(t.chartOf);

  // The table's parameters, for the chart.
  const QSignalBlocker quiet(ParameterBox);
  // Signals are blocked while the box is refilled, so ShowChart does not run for each passing
  // index. Heading rows are left out, and each item carries its trimmed number as data, which
  // ChooseParameter looks up.
  ParameterBox->clear();
  if (TableNow)
    for (const ParamEntry& e : TableNow().entries)
      if (e.num != kHeadingNum)
        ParameterBox->addItem(platform::DecodeCp850(e.num + "  " + e.funktion).trimmed(), e.num.trimmed());
  // The status is cleared before LoadPoints, which may then set the unnamed line or the no-points
  // line.
  ShowStatus({});
  LoadPoints();
  ChooseParameter(num);
}

void HistoryDialog::LoadPoints() {
  PointList->clear();
  history::Repository repo;
  QList<history::Point> points;
  QString why;
  // An unopenable folder or a failed listing leaves points empty, which then reads as the
  // no-points line.
  if (repo.Open(folder_, false, &why)) history::ListPoints(repo, machine_, &points, &why);
  for (const history::Point& p : points) {
    auto* item = new QTreeWidgetItem(PointList, {Dated(p.when), p.who, p.command, Rows(p)});
    // The point's id is kept in the first column's user data; ChosenPoint reads it back from
    // there.
    item->setData(0, Qt::UserRole, p.id);
    item->setToolTip(0, p.id);
  }
  const i18n::HistoryTexts t = i18n::HistoryTextsOf(lang_);
  // The unnamed line wins over the no-points line; a named machine with points keeps the cleared
  // status.
  if (!named_)
    ShowStatus(t.unnamed.arg(machine_));
  else if (points.isEmpty())
    ShowStatus(t.noPoints.arg(machine_));
  // The newest point, listed first, is chosen. ShowDifferences is also called directly because,
  // with no points, nothing changes the current item.
  if (!points.isEmpty()) PointList->setCurrentItem(PointList->topLevelItem(0));
  ShowDifferences();
}

QString HistoryDialog::ChosenPoint() const {
  const QTreeWidgetItem* item = PointList->currentItem();
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void HistoryDialog::ChoosePoint(int index) {
  // An index outside the list does nothing.
  if (QTreeWidgetItem* item = PointList->topLevelItem(index)) PointList->setCurrentItem(item);
}

void HistoryDialog::ChooseParameter(const QByteArray& num) {
  const int index = ParameterBox->findData(num.trimmed());
  // A number not in the box falls back to the first parameter. ShowChart is called directly
  // because setting the index that is already current emits no change.
  ParameterBox->setCurrentIndex(index >= 0 ? index : 0);
  ShowChart();
}

void HistoryDialog::ShowDifferences() {
  DifferenceList->clear();
  differences_.clear();
  const QString id = ChosenPoint();
  history::Repository repo;
  QByteArray bytes;
  ParamFile point;
  QString why;
  // Any failure, from no chosen point to an unparsable point file, leaves the list empty and Take
  // disabled.
  if (id.isEmpty() || !TableNow || !repo.Open(folder_, false, &why) ||
      !history::PointFile(repo, machine_, id, &bytes, &why) || !history::ParsePoint(bytes, &point)) {
    TakeButton->setEnabled(false);
    return;
  }
  for (const history::RowDifference& d : history::DifferingRows(TableNow(), point)) {
    auto* item = new QTreeWidgetItem(DifferenceList, {platform::DecodeCp850(d.num).trimmed(), Cell(d.before, d.missingBefore),
                                                      Cell(d.after, d.missingAfter)});
    // Only a row the table has, and that the point holds, can be taken.
    if (d.missingBefore || d.missingAfter) {
      // Both value columns are greyed to mark a row that cannot be taken.
      item->setForeground(1, Qt::gray);
      item->setForeground(2, Qt::gray);
      continue;
    }
    differences_ << d;
  }
  // Take is enabled only when at least one row can be taken.
  TakeButton->setEnabled(!differences_.isEmpty());
}

void HistoryDialog::TakeClick() {
  if (differences_.isEmpty() || !OnTake) return;
  // The count is read before OnTake. Afterwards ShowDifferences recomputes against TableNow as it
  // then stands.
  const int taken = int(differences_.size());
  OnTake(differences_);
  ShowStatus(i18n::HistoryTextsOf(lang_).taken.arg(taken));
  ShowDifferences();
}

void HistoryDialog::ShowChart() {
  const QByteArray num = ParameterBox->currentData().toByteArray();
  history::Repository repo;
  history::ParameterHistory values;
  QString why;
  QList<StepChart::Step> steps;
  if (!num.isEmpty() && repo.Open(folder_, false, &why) &&
      history::ParameterOverTime(repo, machine_, num, &values, &why)) {
    // Each value becomes a step at its point's time; an absent or non-numeric value gets no number
    // and leaves a gap in the chart.
    for (const history::ParameterValue& v : values.values)
      steps << StepChart::Step{v.point.when, v.present ? ChartValue(v.value) : std::nullopt,
                               platform::DecodeCp850(v.value).trimmed()};
  }
  // With no steps the chart draws only its frame, whatever the limits.
  Chart->SetSteps(steps, Limit(values.min), Limit(values.max));
}

void HistoryDialog::ShareClick() {
  // A second click while a share runs is ignored; the button is also disabled meanwhile.
  if (sharing_) return;
  // Without a remote there is nothing to share with: said in the window's language, with
  // where to set one.
  {
    history::Repository repo;
    QString why;
    // Only a missing remote stops the share here. If the folder cannot be opened, the share goes
    // on and the thread's own open reports the failure.
    if (repo.Open(folder_, false, &why) && history::RemoteUrl(repo).isEmpty()) {
      const i18n::HistoryTexts t = i18n::HistoryTextsOf(lang_);
      ShowStatus(t.shareFailed.arg(t.noRemote));
      return;
    }
  }
  sharing_ = true;
  ShareButton->setEnabled(false);
  ShowStatus(QStringLiteral("…"));
  // The network may take long: the window goes on meanwhile. The thread has its own
  // repository and reports through the event loop, to this dialog if it is still there.
  QPointer<HistoryDialog> self(this);
  // The folder is copied so that the thread never reads the dialog's members.
  const QString folder = folder_;
  std::thread([self, folder] {
    history::Repository repo;
    history::PullResult pulled;
    history::PushResult pushed;
    QString why;
    // Pull comes first. When there is still no head after it, push is skipped and the share still
    // counts as done.
    const bool ok = repo.Open(folder, true, &why) && history::Pull(repo, &pulled, &why) &&
                    (repo.Head() == nullptr || history::Push(repo, &pushed, &why));
    // The call is queued to the application object on the GUI thread. self turns null if the
    // dialog has been destroyed, and the result is then dropped.
    QMetaObject::invokeMethod(qApp, [self, ok, why, pulled, pushed] {
      if (self) self->ShareEnded(ok, why, pulled.received, pushed.sent);
    });
  }).detach();
}

// The window grows by the lines the text needs beyond two.
void HistoryDialog::ShowStatus(const QString& text) {
  StatusLabel->setText(text);
  // heightForWidth gives the wrapped text's height. If the text needs 64 pixels at width 500, more
  // is 64 - 32 = 32, and both the label and the window grow by 32. Text that fits in two lines
  // gives 0.
  const int more = std::max(0, StatusLabel->heightForWidth(kStatus.width()) - kStatus.height());
  StatusLabel->resize(kStatus.width(), kStatus.height() + more);
  room_->SetDesign(kDesign + QSize(0, more));
}

void HistoryDialog::ShareEnded(bool ok, const QString& why, int received, int sent) {
  // Reached on the GUI thread through the queued call; sharing_ and the button are reset first.
  sharing_ = false;
  ShareButton->setEnabled(true);
  const i18n::HistoryTexts t = i18n::HistoryTextsOf(lang_);
  ShowStatus(ok ? t.shared.arg(received).arg(sent) : t.shareFailed.arg(why));
  if (ok) {
    // The pull may have brought new points, so the list and the chart are rebuilt. If LoadPoints
    // then finds the machine unnamed or without points, its line replaces the shared line.
    LoadPoints();
    ShowChart();
  }
  // Emitted whether or not the share succeeded.
  emit SharingEnded();
}
