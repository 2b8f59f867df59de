#pragma once
#include <QByteArray>
#include <QString>

// A memo line of a file as the memo shows it, and back. The bytes are code page 850; a CR
// or LF byte inside a line would break the memo's line, so the memo shows them as their
// OEM glyphs (U+266A and U+25D9) and they turn back into the bytes on storing.
QString MemoLineToText(const QByteArray& line);
QByteArray MemoTextToLine(const QString& text);
