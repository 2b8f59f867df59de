#pragma once
#include <QFont>
#include <QString>

// Fonts are designed in pixels, not points, so that every control keeps its design size.
inline QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

// The font of every window and dialog unless a control says otherwise. The windows are laid
// out for Arial's metrics; Liberation Sans has them and is a dependency of the package, so
// that no machine falls back to a wider face that cuts texts.
inline QFont FormFont() { return PixelFont(QStringLiteral("Liberation Sans"), 11); }
