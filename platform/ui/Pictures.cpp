#include "platform/ui/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The pictures are compiled into a static library; registering them by hand keeps the
// linker from dropping them.
static void RegisterPictures() {
  static const bool done = [] {
    Q_INIT_RESOURCE(parlix);
    return true;
  }();
  (void)done;
}

QPixmap RenderPicture(const QString& resource, const QSize& size) {
  RegisterPictures();
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  if (!renderer.isValid()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}
