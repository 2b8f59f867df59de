#pragma once
#include <QByteArray>
#include <QString>

// Parameter files and the grid speak the DOS code page 850; the program holds Unicode.
namespace platform {

// Every byte maps to its own character, so Decode then Encode gives the bytes back.
QString DecodeCp850(const QByteArray& bytes);

// Characters that code page 850 lacks become '?'.
QByteArray EncodeCp850(const QString& text);

// For a message that quotes file bytes: as DecodeCp850, but a control byte (below 32, and
// 127) is written "\x00", so that a NUL or a tab does not pass for a blank.
QString VisibleCp850(const QByteArray& bytes);

}  // namespace platform
