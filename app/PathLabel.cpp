/*
 * Draws the label's text elided to its contents width and answers tool tip events itself, putting
 * the hint and the full text together.
 */
#include "app/PathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QString TPathLabel::ShownText() const {
  // ElideMiddle keeps both ends of a path that is too wide and puts an ellipsis in place of its
  // middle.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QString TPathLabel::ShownToolTip() const {
  if (text().isEmpty()) return toolTip();
  // A blank hint would only add an empty first line, so the path stands alone.
  if (toolTip().trimmed().isEmpty()) return text();
  return toolTip().trimmed() + QLatin1Char('\n') + text();
}

void TPathLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  // As a label draws its plain text.
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

bool TPathLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = ShownToolTip();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    // The event is used up even when nothing is shown, so QLabel never shows the bare hint on its
    // own.
    return true;
  }
  return QLabel::event(event);
}
