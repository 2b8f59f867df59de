#pragma once
#include <QByteArray>
#include <QString>

// Parameter files and the grid speak the DOS code page 850; the program holds Unicode.
namespace platform {

// Every byte maps to its own character, so Decode then Encode gives the bytes back.
QString DecodeCp850(const QByteArray& bytes);

// Characters that code page 850 lacks become '?'.
QByteArray EncodeCp850(const QString& text);

}  // namespace platform
