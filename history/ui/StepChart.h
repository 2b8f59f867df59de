#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

// One parameter's values over time as a step chart: each value holds until the next point,
// dates along the bottom, the parameter's limits as dashed lines. A technician sees at a
// glance when a value moved.
class StepChart : public QWidget {
  Q_OBJECT
 public:
  struct Step {
    QDateTime when;
    std::optional<double> value;  // none: the point holds no number for it
    QString text;                 // the value as the file holds it
  };
  explicit StepChart(QWidget* parent = nullptr);

  // Steps oldest first; the limits where they are numbers.
  void SetSteps(const QList<Step>& steps, std::optional<double> min, std::optional<double> max);
  const QList<Step>& Steps() const { return steps_; }

  // Where a value is drawn, for the tests: the plot's x of a time, y of a value.
  int XOf(const QDateTime& when) const;
  int YOf(double value) const;
  QRect Plot() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double Low() const;
  double High() const;

  QList<Step> steps_;
  std::optional<double> min_;
  std::optional<double> max_;
};

// A value text of a parameter file as a number for the chart: a whole number, or a switch
// (OFF 0, ON 1); none for anything else.
std::optional<double> ChartValue(const QByteArray& text);
