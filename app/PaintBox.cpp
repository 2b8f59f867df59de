/*
 * Keeps the last pixmap given to Draw and paints it at the widget's top-left corner; before any
 * Draw nothing is painted.
 */
#include "app/PaintBox.h"

#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::Draw(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}
