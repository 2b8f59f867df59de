#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

// Our drawings are SVG files in the resource file; they are rendered at the size they are
// shown, so they stay sharp.
QPixmap RenderPicture(const QString& resource, const QSize& size);
