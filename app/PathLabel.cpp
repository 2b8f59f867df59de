#include "app/PathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

QString TPathLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QString TPathLabel::ShownToolTip() const {
  if (text().isEmpty()) return toolTip();
  if (toolTip().trimmed().isEmpty()) return text();
  return toolTip().trimmed() + QLatin1Char('\n') + text();
}

void TPathLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

bool TPathLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = ShownToolTip();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
  }
  return QLabel::event(event);
}
