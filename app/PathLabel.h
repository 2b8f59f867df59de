#pragma once
#include <QLabel>

// A status field for a file's path. Its text stays the whole path (the print-out and the
// service log read it); on screen the path is elided in the middle, so that the file's name
// stays in view, and the tool tip shows the whole path under the field's hint.
class TPathLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  // The path as drawn: elided in the middle to the field's width.
  QString ShownText() const;
  // The hint and, on a line of its own, the whole path.
  QString ShownToolTip() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};
