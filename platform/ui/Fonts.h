#pragma once
#include <QFont>
#include <QString>

// Fonts are designed in pixels, not points, so that every control keeps its design size.
inline QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

// The font of every window and dialog unless a control says otherwise.
inline QFont FormFont() { return PixelFont(QStringLiteral("MS Sans Serif"), 11); }
