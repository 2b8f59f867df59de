/*
 * Builds the result list's text lines. Table bytes are decoded from code page 850, padded with
 * fixed runs of blanks or full stops, and joined with refusal texts chosen by dialect and error
 * number. Numbers with a text slot use it; others fall back to the last word of the error-list
 * heading plus the number.
 */
#include "link/ResultLines.h"

#include <QStringList>

#include "link/ControlErrors.h"
#include "link/ValueConversion.h"
#include "platform/Cp850.h"

namespace {
QString Cp850(const QByteArray& bytes) { return platform::DecodeCp850(bytes); }

QString ValuePart(const QByteArray& num, const QByteArray& wert) {
  return Cp850(num) + QStringLiteral(" = ") + Cp850(wert);
}

QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The whole text, blanks around it allowed, as a whole number; false for anything else.
// Too many digits for 64 bits still count as "1000 and above".
bool StrictInteger(const QByteArray& text, qint64* value) {
  // Only spaces are trimmed, and a sign with no digits after it, such as "-", is refused.
  int first = 0, end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  const bool negative = first < end && text[first] == '-';
  const int digits = first < end && (text[first] == '+' || negative) ? first + 1 : first;
  if (digits == end) return false;
  for (int k = digits; k < end; ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  bool ok = false;
  *value = text.mid(first, end - first).toLongLong(&ok);
  // Digits that overflow 64 bits still count as an integer: negative ones as -1 and positive ones
  // as 1000, which ErrorLineBlanks turns into 16 and 13 blanks.
  if (!ok) *value = negative ? -1 : 1000;
  return true;
}
}  // namespace

QString DifferenceLine(const QByteArray& num, const QByteArray& wert, const QByteArray& received) {
  return Cp850(num) + QString(26, QLatin1Char('.')) + Cp850(wert) + QString(18, QLatin1Char('.')) +
         Cp850(received);
}

bool ValuesDiffer(const QByteArray& wert, const QByteArray& received) {
  // Both texts go through the same switch mapping and parse, so the parsed values are compared,
  // not their spelling.
  return IntegerParse(MapSwitchText(received)) != IntegerParse(MapSwitchText(wert));
}

QString RefusalText(const i18n::Texts& texts, int errorNumber) {
  if (QString i18n::Texts::*slot = ErrorTextSlot(errorNumber)) return texts.*slot;
  // Error 10 without a slot gives the heading's last word, a blank and "10". An empty heading
  // gives "10" alone, and a negative number gives "?".
  const QStringList words = texts.TxtErrorListHeading.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString word = words.isEmpty() ? QString() : words.last();
  const QString number = errorNumber < 0 ? QStringLiteral("?") : QString::number(errorNumber);
  return word.isEmpty() ? number : word + QLatin1Char(' ') + number;
}

int ErrorLineBlanks(const QByteArray& wert) {
  qint64 v = 0;
  // Value and blanks together take 17 columns for one to four digits: 7 gets 16 blanks, 42 gets
  // 15, 1000 gets 13.
  if (!StrictInteger(MapSwitchText(wert), &v) || v <= 9) return 16;
  if (v <= 99) return 15;
  if (v <= 999) return 14;
  return 13;
}

QString SingleErrorLine(const i18n::Texts& texts, const QByteArray& num, const QByteArray& wert, int dialect,
                        int errorNumber) {
  if (dialect != 2) return ValuePart(num, wert) + Blanks(18) + texts.TxtParamNotPresent;
  return ValuePart(num, wert) + Blanks(errorNumber == 2 ? 12 : 16) + RefusalText(texts, errorNumber);
}

QString RefusalTextIn(const i18n::Texts& texts, int dialect, int errorNumber) {
  return dialect == 2 ? RefusalText(texts, errorNumber) : texts.TxtParamNotPresent;
}

QString AllErrorLine(const i18n::Texts& texts, const QByteArray& num, const QByteArray& wert, int dialect,
                     int errorNumber) {
  return ValuePart(num, wert) + Blanks(ErrorLineBlanks(wert)) + RefusalTextIn(texts, dialect, errorNumber);
}

QString RefusalLine(const i18n::Texts& texts, int errorNumber) { return RefusalText(texts, errorNumber); }

QString AllErrorLineOf(const i18n::Texts& texts, const RowOutcome& refused, int dialect) {
  if (refused.stopsTransfer) return RefusalLine(texts, refused.code);
  // Every dialect other than 2 is passed as 0, and AllErrorLine treats that the same as 1.
  return AllErrorLine(texts, refused.num, refused.pc, dialect == 2 ? 2 : 0, refused.code);
}

QString WrongDialectReason(bool undecided, bool writes) {
  const QString nothing = writes ? QStringLiteral("nothing written") : QStringLiteral("nothing stored");
  if (undecided)
    return QStringLiteral("%1; the file's control line names dialect 1 (QM50 or QM52), and every reply of the "
                          "control fits dialect 2 as well: which one it speaks is not known")
        .arg(nothing);
  return QStringLiteral("%1; the control answers as a dialect-2 control, but the file's control line names dialect "
                        "1 (QM50 or QM52)")
      .arg(nothing);
}
