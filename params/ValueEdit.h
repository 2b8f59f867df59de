#pragma once
#include <QByteArray>
#include <QString>

// The rules of the edit strip: what leaving the value field stores, how a limit is read,
// which comment text reaches the set. They read the set they are given ("#" limits) but
// change nothing; the main window applies what they decide.

class ParameterSet;

struct ValueEdit {
  enum Outcome {
    Nothing,  // the field held no value: nothing is stored, nothing said
    Store,    // cell and parWert are what the grid and the set receive
    Refused,  // outside the limits, or limits that cannot be checked: the user is told
  };
  Outcome outcome = Nothing;
  QByteArray cell;     // the grid's value cell
  QByteArray parWert;  // ParWert of the entry
};

// A switch entry: ON and OFF (blanks around them allowed) become "  ON" and " OFF"; a blank
// field stores nothing; any other text keeps the previous value.
ValueEdit EditSwitchValue(const QString& fieldText, const QString& previousCell);

// A numeric entry of the set, tested against both of its limits, inclusive.
ValueEdit EditNumericValue(const ParameterSet& set, const QString& fieldText, int entry);

// An optional sign and decimal digits, nothing else (no blank, no NUL).
bool WholeNumber(const QByteArray& text, qint64* value);

// A limit as a whole number: the number written, or for "#" and a parameter number the
// current value of the first entry with that number. False when it is neither.
bool LimitValue(const ParameterSet& set, const QByteArray& limit, qint64* value);

// What leaving the comment field writes into ParKommentar: nothing when the user did not
// change the text shown (so a comment is kept byte for byte), else the text in code page 850.
bool CommentToStore(const QString& fieldText, const QString& shownText, QByteArray* comment);

// The text without the characters code page 850 cannot hold: what may be typed or pasted
// into the comment field.
QString Cp850Typable(const QString& text);
