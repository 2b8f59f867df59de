/*
 * Decides what leaving a field of the edit strip stores: switch text becomes a fixed cell, and
 * numeric text must be a whole number inside both limits of its entry. Each limit is either a
 * literal number or a '#' reference to another entry's current value.
 */
#include "params/ValueEdit.h"

#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

bool WholeNumber(const QByteArray& text, qint64* value) {
  // The sign is skipped for the digit loop and applied at the end, so a lone "+" or "-" leaves no
  // digits and fails.
  qsizetype i = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
  // Every character counts: toLongLong() stops at a NUL and would take "1\0" "2" as 1.
  if (i == text.size() || text.size() - i > 18) return false;
  // With at most 18 digits, v stays below 10^18, so the qint64 cannot overflow.
  qint64 v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = text.startsWith('-') ? -v : v;
  return true;
}

ValueEdit EditSwitchValue(const QString& fieldText, const QString& previousCell) {
  const QString typed = TrimBlanks(fieldText);
  if (typed.isEmpty()) return {};
  ValueEdit edit;
  edit.outcome = ValueEdit::Store;
  if (typed == QLatin1String("ON")) edit.cell = "  ON";
  else if (typed == QLatin1String("OFF")) edit.cell = " OFF";
  else edit.cell = platform::EncodeCp850(previousCell);
  edit.parWert = edit.cell;
  return edit;
}

bool LimitValue(const ParameterSet& set, const QByteArray& limit, qint64* value) {
  const QByteArray text = TrimBlanks(limit);
  if (!text.startsWith('#')) return WholeNumber(text, value);
  // The up to three characters after '#' name the entry, and entry 0 counts as not found.
  const int entry = set.FindEntry(text.mid(1, 3));
  return entry != 0 && WholeNumber(TrimBlanks(set.ParWert[entry]), value);
}

ValueEdit EditNumericValue(const ParameterSet& set, const QString& fieldText, int entry) {
  const QByteArray typed = platform::EncodeCp850(TrimBlanks(fieldText));
  qint64 value = 0;
  if (!WholeNumber(typed, &value)) return {};
  ValueEdit edit;
  qint64 upper = 0, lower = 0;
  // The range check comes first because it guards the ParMax and ParMin indexing.
  const bool limitsKnown = entry >= 1 && entry < kTableSlots && LimitValue(set, set.ParMax[entry], &upper) &&
                           LimitValue(set, set.ParMin[entry], &lower);
  // A value whose limits cannot be read is not taken either; the user hears why.
  if (!limitsKnown || value < lower || value > upper) {
    edit.outcome = ValueEdit::Refused;
    return edit;
  }
  edit.outcome = ValueEdit::Store;
  edit.cell = FormatValueCell(typed);
  // ParWert keeps the typed bytes, so "+5" stays "+5"; only the cell goes through FormatValueCell.
  edit.parWert = typed;
  return edit;
}

bool CommentToStore(const QString& fieldText, const QString& shownText, QByteArray* comment) {
  if (fieldText == shownText) return false;
  *comment = platform::EncodeCp850(fieldText);
  return true;
}

QString Cp850Typable(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar ch : text)
    if (platform::DecodeCp850(platform::EncodeCp850(QString(ch))) == QString(ch)) kept += ch;
  return kept;
}
