#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "link/LinkState.h"
#include "link/WireFrames.h"

// Conversion between the value texts of a parameter set and the wire values: a byte in
// dialects 0 and 1 (scaled by the row's upper limit and, for a few parameters, by its
// number), 16 bits in dialect 2.

class ParameterSet;

// The three texts of a set's row that the conversion looks at.
struct RowTexts {
  QByteArray wert;  // ParWert
  QByteArray max;   // ParMax
  QByteArray num;   // ParNum
};

// The texts of row r (1..1000) of the set; empty texts outside it.
RowTexts RowOf(const ParameterSet& set, int row);

// " OFF", "  OFF", "  ON", "   ON" exactly.
bool IsSwitchText(const QByteArray& text);
// " OFF"/"  OFF" -> "0", "  ON"/"   ON" -> "1"; any other text unchanged.
QByteArray MapSwitchText(const QByteArray& text);

// Leading blanks, an optional sign, then decimal digits up to the first other character;
// no digits give 0. Taken modulo 65536, so a negative number wraps.
uint16_t IntegerParse(const QByteArray& text);

// The class m of an upper limit: the integer parse after the switch mapping.
uint16_t LimitClass(const QByteArray& max);

// A row whose upper limit is a switch state (ON or OFF, blanks around it allowed).
bool IsSwitchRow(const QByteArray& max);
// A value a switch row was given as 0 or 1 (dialect 2 does), as its switch text "  OFF" or
// "   ON", as the other dialects give it; any other value as it is.
QByteArray AsSwitchText(const QByteArray& max, const QByteArray& value);

// Wire value written for the row: 0..255 in kinds 0 and 1, 0..65535 in kind 2.
uint16_t SendValueOf(const RowTexts& row, int kind);
uint16_t SendValueOf(const ParameterSet& set, int row, int kind);

// Value text (five characters) of a received byte given as its two hex digit characters.
// Empty when a digit that is needed is not a hex digit.
QByteArray ByteValueText(const RowTexts& row, char h, char l);
QByteArray ByteValueText(const ParameterSet& set, int row, char h, char l);

// Value text (five characters) for a value reply of class c in dialect kind; empty for a
// class that carries no value or a buffer that does not hold valid digits. A switch row
// told as 0 or 1 gets "  OFF" or "   ON".
QByteArray ReceivedValueText(ReplyClass c, const QByteArray& buffer, const RowTexts& row, int kind);
QByteArray ReceivedValueText(ReplyClass c, const QByteArray& buffer, const ParameterSet& set, int row,
                             int kind);

// A text of 1..4 characters gets 4..1 leading blanks; others are returned unchanged.
QByteArray PadValueText(const QByteArray& text);

// The value text a read stores when the control answers wire value v in dialect kind: the
// receive conversion of the reply that dialect's control sends.
QByteArray ReceivedWireText(const RowTexts& row, int kind, uint16_t v);

// The dialect a write on `link` is checked for before it starts: the confirmed one; before
// the dialect is known, the one the control line names (dialects 0 and 1 convert alike,
// and a value that survives the byte survives 16 bits). A write on an unconfirmed link
// checks again once its first read has found the dialect.
int WriteKind(const LinkSession& link, const QString& control);

// The one writability check of write one, write all, apply and `check`. Empty when the
// control will hold exactly the entry's value: what the value means to the control (0 or 1
// for a switch text, else the whole number it spells) lies within the entry's limits (OFF
// and ON count as 0 and 1), and it goes out in dialect `kind` and reads back as the same
// meaning. Else `NUM = "VALUE" (limits MIN .. MAX)` for the message that names it, control
// bytes shown as \x00, and for a switch row or a spelling of ON or OFF the switch texts it
// takes; a value within its limits that the wire would change is named with what it would
// become: `NUM = "VALUE" (dialect 1 would make it 1200)`.
QString UnwritableValue(const ParameterSet& set, int entry, int kind);

// Empty when `text`, a value text received for the entry, means a value within the entry's
// limits, as UnwritableValue reads them; else the same naming.
QString OutsideLimits(const ParameterSet& set, int entry, const QByteArray& text);

// Which of dialects 1 and 2 (bit 1, bit 2) a value reply of their form fits for the entry.
// Only a dialect-2 control sends 1, 3 or 4 digits, and none sends two with a leading 0; two
// digits fit a dialect when the value they stand for in it lies within the entry's limits.
int ReplyDialects(ReplyClass c, const QByteArray& buffer, const ParameterSet& set, int entry);
