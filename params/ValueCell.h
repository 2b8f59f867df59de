#pragma once
#include <QByteArray>
#include <QString>

// The value column shows every value right-aligned in 5 characters: trimmed of blanks, then
// led by blanks up to 5; an empty text stays empty; 5 or more characters stay as they are.
// The file reader, the editor and the transfer engine all format through here.
QByteArray FormatValueCell(const QByteArray& value);
QString FormatValueCell(const QString& value);

// The value text without leading and trailing blanks; every other byte stays.
QByteArray TrimBlanks(const QByteArray& text);
QString TrimBlanks(const QString& text);
