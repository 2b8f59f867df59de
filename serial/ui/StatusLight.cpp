/*
 * Paints a lit or unlit bar with a one-pixel raised edge. SetLit repaints only on a change, and
 * WA_OpaquePaintEvent holds because fillRect covers the whole widget.
 */
#include "serial/ui/StatusLight.h"

#include <QPainter>

TStatusLight::TStatusLight(QWidget* parent) : QWidget(parent) {
  resize(10, 134);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusLight::SetLit(bool value) {
  if (value == lit_) return;
  lit_ = value;
  update();
}

void TStatusLight::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  p.fillRect(rect(), lit_ ? LitColor : NotLitColor);
  p.setPen(QColor(255, 255, 255));
  p.drawLine(0, 0, w, 0);
  p.drawLine(0, 0, 0, h);
  p.setPen(QColor(128, 128, 128));
  p.drawLine(w - 1, 1, w - 1, h);
  p.drawLine(1, h - 1, w, h - 1);
}
