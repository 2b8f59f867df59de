/*
 * Draws the step chart. SetSteps stores the steps and limits and schedules a repaint; paintEvent
 * draws the frame, the dashed limit lines, the steps and the date labels through Plot, XOf and
 * YOf. Low and High set the vertical range from the limits and every numeric value. XOf spreads
 * times linearly across the plot and leaves kLastShare on the right for the last value. ChartValue
 * turns file texts into the numbers callers pass in.
 */
#include "history/ui/StepChart.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Fonts.h"

namespace {

constexpr int kLeft = 56;    // room for the value labels
constexpr int kBottom = 34;  // room for the dates
constexpr int kTop = 10;
constexpr int kRight = 16;
// The last value holds on to the right edge over this share of the plot.
constexpr double kLastShare = 0.08;

}  // namespace

// Only an exact ON or OFF and whole numbers parse; "12.5" or "abc" give none. " 300 " becomes
// 300.0.
std::optional<double> ChartValue(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if (t == "ON") return 1.0;
  if (t == "OFF") return 0.0;
  bool ok = false;
  const double v = t.toLongLong(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

StepChart::StepChart(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFont(PixelFont(QStringLiteral("Arial"), 11));
}

void StepChart::SetSteps(const QList<Step>& steps, std::optional<double> min, std::optional<double> max) {
  steps_ = steps;
  min_ = min;
  max_ = max;
  update();
}

QRect StepChart::Plot() const {
  // Each side is at least 1 pixel, so the rectangle stays valid when the widget is smaller than
  // its margins.
  return QRect(kLeft, kTop, qMax(1, width() - kLeft - kRight), qMax(1, height() - kTop - kBottom));
}

double StepChart::Low() const {
  // Without a min, the range starts at 0 unless a value is lower; values 5 and 9 with no limits
  // give low 0.
  double low = min_.value_or(0);
  for (const Step& s : steps_)
    if (s.value) low = qMin(low, *s.value);
  return low;
}

double StepChart::High() const {
  // Values 5 and 9 with no max give high 9. If nothing lies above low, the result is Low()+1, so
  // high - low is never zero.
  double high = max_.value_or(Low() + 1);
  for (const Step& s : steps_)
    if (s.value) high = qMax(high, *s.value);
  return high > Low() ? high : Low() + 1;
}

int StepChart::XOf(const QDateTime& when) const {
  const QRect plot = Plot();
  // A single step, or none, sits in the middle.
  if (steps_.size() < 2) return plot.left() + plot.width() / 2;
  const qint64 first = steps_.first().when.toMSecsSinceEpoch();
  const qint64 last = steps_.last().when.toMSecsSinceEpoch();
  // When the last time is not after the first, every x is the left edge.
  if (last <= first) return plot.left();
  const double span = plot.width() * (1.0 - kLastShare);
  // A plot 688 wide gives a span of 632.96; a time halfway between the first and the last lands
  // 316 pixels from the left.
  return plot.left() + int(double(when.toMSecsSinceEpoch() - first) / double(last - first) * span);
}

int StepChart::YOf(double value) const {
  const QRect plot = Plot();
  const double low = Low(), high = High();
  // A little room above and below, so that a value on a limit stays visible.
  const double pad = (high - low) * 0.05;
  return plot.bottom() - int((value - low + pad) / (high - low + 2 * pad) * plot.height());
}

void StepChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect plot = Plot();
  p.setPen(QColor(160, 160, 160));
  p.drawRect(plot);
  // With no steps only the frame is drawn, not even the limits.
  if (steps_.isEmpty()) return;

  // The limits, and the value scale at them.
  const auto limit = [&](std::optional<double> v) {
    if (!v) return;
    const int y = YOf(*v);
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(Qt::red);
    // Limit labels are rounded to whole numbers in the left margin.
    p.drawText(QRect(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(*v, 'f', 0));
  };
  limit(min_);
  limit(max_);

  // The steps: a value holds until the next point; the last one to the right edge.
  p.setPen(QPen(QColor(0, 0, 160), 2));
  for (qsizetype i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    // A step without a number leaves a gap; the riser from the previous step up to it is skipped
    // too.
    if (!s.value) continue;
    const int x0 = XOf(s.when);
    // The last step runs to the plot's right edge, across the kLastShare space.
    const int x1 = i + 1 < steps_.size() ? XOf(steps_[i + 1].when) : plot.right();
    const int y = YOf(*s.value);
    // qMax keeps a line from running backwards when times are out of order.
    p.drawLine(x0, y, qMax(x0, x1), y);
    if (i + 1 < steps_.size() && steps_[i + 1].value) p.drawLine(x1, y, x1, YOf(*steps_[i + 1].value));
    p.drawEllipse(QPoint(x0, y), 2, 2);
  }

  // Dates along the bottom: the first, the last, and as many between as fit.
  p.setPen(Qt::black);
  const QFontMetrics metrics(font());
  // The label width is the width of a sample date plus 12 pixels of spacing.
  const int labelWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 12;
  // This start lies far enough left that the first label never counts as overlapping.
  int lastRight = -labelWidth;
  for (qsizetype i = 0; i < steps_.size(); ++i) {
    const int x = XOf(steps_[i].when);
    const bool edge = i == 0 || i + 1 == steps_.size();
    // Inner labels that would overlap the previous one are skipped; the first label is always
    // drawn.
    if (!edge && x - labelWidth / 2 < lastRight) continue;
    // The last label is dropped too if it would overlap, unless it is also the first.
    if (i + 1 == steps_.size() && x - labelWidth / 2 < lastRight && i > 0) continue;
    const QString date = steps_[i].when.toString(QStringLiteral("yyyy-MM-dd"));
    // Clamped so that edge labels stay inside the widget.
    const int left = qBound(0, x - labelWidth / 2, width() - labelWidth);
    p.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    p.drawText(QRect(left, plot.bottom() + 6, labelWidth, 16), Qt::AlignCenter, date);
    lastRight = left + labelWidth;
  }
}
