#pragma once
#include <QByteArray>
#include <QString>

#include "i18n/Texts.h"
#include "link/LinkState.h"

// The lines of the transfer window's result list, built from a row's texts and the texts of
// a language (`texts`). num = ParNum, wert = ParWert as stored, received = the received
// value text; table bytes are shown as code page 850.

// num, 26 full stops, wert, 18 full stops, received.
QString DifferenceLine(const QByteArray& num, const QByteArray& wert, const QByteArray& received);

// Whether the compare finds a difference: both texts after the switch mapping, parsed as
// 16-bit numbers.
bool ValuesDiffer(const QByteArray& wert, const QByteArray& received);

// The text of an error number: its slot text, or for a number without one the last word of
// the error-list heading followed by the number ("FEHLER 10"). A negative number (digits
// that are no hex digits) shows as "?".
QString RefusalText(const i18n::Texts& texts, int errorNumber);

// The text of a refused row: the error number's text in dialect 2, else
// TxtParamNotPresent (dialects 0 and 1 carry no number).
QString RefusalTextIn(const i18n::Texts& texts, int dialect, int errorNumber);

// Blanks between value and error text in an all-parameter error line: 16 for values up to
// 9, 15 up to 99, 14 up to 999, 13 from 1000 on; 16 when wert is no whole number.
int ErrorLineBlanks(const QByteArray& wert);

// Error line of a single-parameter command. Dialect 0 or 1: 18 blanks and
// TxtParamNotPresent; dialect 2: 12 blanks for error number 2, else 16, and its text.
QString SingleErrorLine(const i18n::Texts& texts, const QByteArray& num, const QByteArray& wert, int dialect,
                        int errorNumber);

// Error line of an all-parameter command: num, " = ", wert, ErrorLineBlanks, and
// TxtParamNotPresent (dialect 0 or 1) or the text of the error number (dialect 2).
QString AllErrorLine(const i18n::Texts& texts, const QByteArray& num, const QByteArray& wert, int dialect,
                     int errorNumber);

// Refusal of dialect 2 with error number 4 or 5: its text alone.
QString RefusalLine(const i18n::Texts& texts, int errorNumber);

// The line a refused row of an all-parameter command in `dialect` is listed with: the
// refusal's text alone when it stopped the command, else AllErrorLine of its number, value
// and error number.
QString AllErrorLineOf(const i18n::Texts& texts, const RowOutcome& refused, int dialect);

// Why a command whose file's control line names dialect 1 ended with nothing written or
// stored: the control answered as a dialect-2 control, or (`undecided`) no reply told which.
QString WrongDialectReason(bool undecided, bool writes);
