#include "params/ValueEdit.h"

#include "params/ParamTable.h"
#include "params/SelectEntry.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

namespace {

bool WholeNumber(const QByteArray& text, qint64* value) {
  if (text.isEmpty() || text.contains(' ')) return false;
  bool ok = false;
  const qint64 v = text.toLongLong(&ok, 10);
  if (ok) *value = v;
  return ok;
}

}  // namespace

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

bool LimitValue(const QByteArray& limit, qint64* value) {
  const QByteArray text = TrimBlanks(limit);
  if (!text.startsWith('#')) return WholeNumber(text, value);
  const int entry = FindEntry(text.mid(1, 3));
  return entry != 0 && WholeNumber(TrimBlanks(ParWert[entry]), value);
}

ValueEdit EditNumericValue(const QString& fieldText, int entry) {
  const QByteArray typed = platform::EncodeCp850(TrimBlanks(fieldText));
  qint64 value = 0;
  if (!WholeNumber(typed, &value)) return {};
  ValueEdit edit;
  qint64 upper = 0, lower = 0;
  const bool limitsKnown = entry >= 1 && entry < kTableSlots && LimitValue(ParMax[entry], &upper) &&
                           LimitValue(ParMin[entry], &lower);
  // A value whose limits cannot be read is not taken either; the user hears why.
  if (!limitsKnown || value < lower || value > upper) {
    edit.outcome = ValueEdit::Refused;
    return edit;
  }
  edit.outcome = ValueEdit::Store;
  edit.cell = FormatValueCell(typed);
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

QString UnwritableValue(int entry) {
  const QString value = platform::DecodeCp850(ParWert[entry]);
  if (IsSwitchValueText(value)) return QString();
  if (EditNumericValue(value, entry).outcome == ValueEdit::Store) return QString();
  return QStringLiteral("%1 = \"%2\" (limits %3 .. %4)")
      .arg(platform::DecodeCp850(ParNum[entry]).trimmed(), value,
           platform::DecodeCp850(ParMin[entry]).trimmed(),
           platform::DecodeCp850(ParMax[entry]).trimmed());
}
