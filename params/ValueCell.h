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

// Whether two value texts are the same value to the user: blanks around them aside, and
// whole numbers by their digits alone (the control's "  025" is the file's "   25").
bool SameValueText(const QByteArray& a, const QByteArray& b);
