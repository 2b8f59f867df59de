#include "link/ValueConversion.h"

#include "link/LinkState.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "params/ValueEdit.h"
#include "platform/Cp850.h"

namespace {
// Upper limits that follow parameter 111: the value travels in hundreds.
bool IsHundredsLimit(const QByteArray& max) { return max == "#111" || max == " #111"; }

char Digit(int v) { return char('0' + v); }

// The value v of the row's own scale, right-aligned in 5: used where the fixed format of
// the row cannot hold the byte and would store a wrong value.
QByteArray FullValue(int v) { return PadValueText(QByteArray::number(v)); }

// Where the number's digit holds the byte: "D2 D3" formats need b < 100, "D3" b < 10.
QByteArray TwoDigits(int b, int scale, const char* tail) {
  if (b >= 100) return FullValue(b * scale);
  QByteArray t(3 - int(qstrlen(tail)), ' ');
  t.append(Digit((b % 100) / 10)).append(Digit(b % 10)).append(tail);
  return t;
}

QByteArray ThreeDigits(int b, const char* lead, const char* tail) {
  QByteArray t(lead);
  t.append(Digit(b / 100)).append(Digit((b % 100) / 10)).append(Digit(b % 10)).append(tail);
  return t;
}

QByteArray DecimalAt(const QByteArray& buffer, int first, int n) {
  int v = 0;
  for (int i = first; i < first + n; ++i) {
    const int d = i < buffer.size() ? HexDigitValue(buffer[i]) : -1;
    if (d < 0) return {};
    v = v * 16 + d;
  }
  return QByteArray::number(v);
}

char CharAt(const QByteArray& buffer, int i) { return i < buffer.size() ? buffer[i] : '\0'; }

// What a value text means to the control: 0 or 1 for a switch text, else the whole number
// it spells. False for anything else ("ON", " ON", "1\0" "2").
bool MeaningOf(const QByteArray& text, qint64* value) {
  if (IsSwitchText(text)) {
    *value = MapSwitchText(text).toInt();
    return true;
  }
  return WholeNumber(TrimBlanks(text), value);
}

// What a limit means to the control: ON 1, OFF 0, else the number or the "#" row's value.
bool LimitMeaning(const ParameterSet& set, const QByteArray& limit, qint64* value) {
  const QByteArray text = TrimBlanks(limit);
  if (text == "ON" || text == "OFF") {
    *value = text == "ON" ? 1 : 0;
    return true;
  }
  return LimitValue(set, limit, value);
}

// The one limit test of a value text: what it means to the control lies within the entry's
// limits, both read the same way (a switch text is 0 or 1, and so are the limits OFF and ON).
bool MeansWithinLimits(const ParameterSet& set, int entry, const QByteArray& text, qint64* meant) {
  qint64 lower = 0, upper = 0;
  return MeaningOf(text, meant) && LimitMeaning(set, set.ParMin[entry], &lower) &&
         LimitMeaning(set, set.ParMax[entry], &upper) && *meant >= lower && *meant <= upper;
}

// A spelling of ON or OFF that is not one of the switch texts.
bool LooksLikeSwitch(const QByteArray& text) {
  const QByteArray word = TrimBlanks(text).toUpper();
  return word == "ON" || word == "OFF";
}
}  // namespace

RowTexts RowOf(const ParameterSet& set, int row) {
  if (row < 0 || row >= kTableSlots) return {};
  return {set.ParWert[row], set.ParMax[row], set.ParNum[row]};
}

bool IsSwitchText(const QByteArray& t) {
  return t == " OFF" || t == "  OFF" || t == "  ON" || t == "   ON";
}

QByteArray MapSwitchText(const QByteArray& t) {
  if (t == " OFF" || t == "  OFF") return "0";
  if (t == "  ON" || t == "   ON") return "1";
  return t;
}

uint16_t IntegerParse(const QByteArray& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) v = (v * 10 + uint32_t(text[i] - '0')) & 0xFFFF;
  return uint16_t(negative ? (0x10000 - v) & 0xFFFF : v);
}

uint16_t LimitClass(const QByteArray& max) { return IntegerParse(MapSwitchText(max)); }

bool IsSwitchRow(const QByteArray& max) {
  const QByteArray limit = TrimBlanks(max);
  return limit == "ON" || limit == "OFF";
}

QByteArray AsSwitchText(const QByteArray& max, const QByteArray& value) {
  if (!IsSwitchRow(max)) return value;
  const QByteArray state = TrimBlanks(value);
  return state == "0" ? QByteArray("  OFF") : state == "1" ? QByteArray("   ON") : value;
}

uint16_t SendValueOf(const RowTexts& row, int kind) {
  const QByteArray w = MapSwitchText(row.wert);
  // Dialect 2 sends the value itself; the switch mapping keeps ON from going out as 0.
  if (kind == 2) return IntegerParse(w);
  uint16_t v = IntegerParse(w);
  if (IsHundredsLimit(row.max)) v /= 100;
  const uint16_t m = LimitClass(row.max);
  if (m > 2550)
    v /= 100;
  else if (m > 255)
    v /= 10;
  if (row.num == "261") v /= 10;
  if (row.num == "180" || row.num == "197") v = IntegerParse(w);
  return v & 0xFF;
}

uint16_t SendValueOf(const ParameterSet& set, int row, int kind) {
  return SendValueOf(RowOf(set, row), kind);
}

QByteArray ByteValueText(const RowTexts& row, char h, char l) {
  const int hv = HexDigitValue(h), lv = HexDigitValue(l);
  if (IsSwitchText(row.wert)) {
    if (l == '0') return "  OFF";
    if (l == '1') return "   ON";
    // Neither OFF nor ON: keep the number the control holds rather than invent a state.
    if (hv < 0 || lv < 0) return {};
    return PadValueText(QByteArray::number(hv * 16 + lv));
  }
  if (hv < 0 || lv < 0) return {};
  const int b = hv * 16 + lv;
  const QByteArray& n = row.num;
  if (n == "121") return TwoDigits(b, 100, "00");
  if (n == "180" || n == "197" || n == "204" || n == "213") return ThreeDigits(b, "  ", "");
  if (n == "261") return TwoDigits(b, 10, "0");
  // Sent in hundreds, so read back in hundreds.
  if (IsHundredsLimit(row.max)) return FullValue(b * 100);
  const uint16_t m = LimitClass(row.max);
  if (m <= 10) return b < 10 ? QByteArray("    ") + Digit(b) : FullValue(b);
  if (m <= 99) return TwoDigits(b, 1, "");
  if (m <= 255) return ThreeDigits(b, "  ", "");
  if (m <= 1000) return TwoDigits(b, 10, "0");
  if (m <= 2550) return ThreeDigits(b, " ", "0");
  return TwoDigits(b, 100, "00");
}

QByteArray ByteValueText(const ParameterSet& set, int row, char h, char l) {
  return ByteValueText(RowOf(set, row), h, l);
}

QByteArray ReceivedValueText(ReplyClass c, const QByteArray& buffer, const RowTexts& row, int kind) {
  QByteArray t;
  switch (c) {
    case ReplyClass::Value1: t = DecimalAt(buffer, 10, 1); break;
    case ReplyClass::Value2:
      if (kind == 1) {
        if (DecimalAt(buffer, 10, 2).isEmpty()) return {};
        t = ByteValueText(row, CharAt(buffer, 10), CharAt(buffer, 11));
      } else {
        t = DecimalAt(buffer, 10, 2);
      }
      break;
    case ReplyClass::Value3: t = DecimalAt(buffer, 10, 3); break;
    case ReplyClass::Value4: t = DecimalAt(buffer, 10, 4); break;
    // A late dialect-0 reply after a change of dialect still carries its digits at 8 and 9.
    case ReplyClass::ValueShort:
      if (DecimalAt(buffer, 8, 2).isEmpty()) return {};
      t = ByteValueText(row, CharAt(buffer, 8), CharAt(buffer, 9));
      break;
    default: return {};
  }
  // The number would be refused as outside a switch row's limits when the set is written again.
  return AsSwitchText(row.max, PadValueText(t));
}

QByteArray ReceivedValueText(ReplyClass c, const QByteArray& buffer, const ParameterSet& set, int row,
                             int kind) {
  return ReceivedValueText(c, buffer, RowOf(set, row), kind);
}

QByteArray PadValueText(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 4) return text;
  return QByteArray(5 - text.size(), ' ') + text;
}

QByteArray ReceivedWireText(const RowTexts& row, int kind, uint16_t v) {
  QByteArray reply(10, '0');
  if (kind == 0) {
    reply[8] = HexDigitChar(v >> 4);
    reply[9] = HexDigitChar(v);
    return ReceivedValueText(ReplyClass::ValueShort, reply, row, kind);
  }
  for (int shift = kind == 2 ? 12 : 4; shift >= 0; shift -= 4) reply.append(HexDigitChar(v >> shift));
  return ReceivedValueText(kind == 2 ? ReplyClass::Value4 : ReplyClass::Value2, reply, row, kind);
}

int WriteKind(const LinkSession& link, const QString& control) {
  return link.KindConfirmed ? link.LinkKind : KindForDesignation(control);
}

namespace {
QString Named(const ParameterSet& set, int entry, const QByteArray& text) {
  QString named = QStringLiteral("%1 = \"%2\" (limits %3 .. %4")
                      .arg(platform::DecodeCp850(set.ParNum[entry]).trimmed(), platform::VisibleCp850(text),
                           platform::DecodeCp850(set.ParMin[entry]).trimmed(),
                           platform::DecodeCp850(set.ParMax[entry]).trimmed());
  if (IsSwitchText(text) && !IsSwitchRow(set.ParMax[entry]))
    named += QStringLiteral("; %1 is %2").arg(QString::fromLatin1(TrimBlanks(text)), QString::fromLatin1(MapSwitchText(text)));
  else if (IsSwitchRow(set.ParMax[entry]) || LooksLikeSwitch(text))
    named += QStringLiteral("; a switch is written \"   ON\", \"  OFF\", \"  ON\" or \" OFF\"");
  return named + QLatin1Char(')');
}
}  // namespace

QString OutsideLimits(const ParameterSet& set, int entry, const QByteArray& text) {
  if (entry < 1 || entry >= kTableSlots) return QString();
  qint64 meant = 0;
  if (MeansWithinLimits(set, entry, text, &meant)) return QString();
  return Named(set, entry, text);
}

QString UnwritableValue(const ParameterSet& set, int entry, int kind) {
  if (entry < 1 || entry >= kTableSlots) return QString();
  const RowTexts row = RowOf(set, entry);
  qint64 meant = 0;
  if (!MeansWithinLimits(set, entry, row.wert, &meant)) return Named(set, entry, row.wert);
  qint64 held = 0;
  const QByteArray back = ReceivedWireText(row, kind, SendValueOf(row, kind));
  if (MeaningOf(back, &held) && held == meant) return QString();
  // Within its limits, the value does not survive the wire: that is the reason given.
  return QStringLiteral("%1 = \"%2\" (dialect %3 would make it %4)")
      .arg(platform::DecodeCp850(set.ParNum[entry]).trimmed(), platform::VisibleCp850(row.wert))
      .arg(kind)
      .arg((MeaningOf(back, &held) ? QString::number(held) : platform::VisibleCp850(TrimBlanks(back))) +
           (IsSwitchText(row.wert) ? QStringLiteral("; %1 is %2").arg(QString::fromLatin1(TrimBlanks(row.wert)),
                                                                   QString::fromLatin1(MapSwitchText(row.wert)))
                                   : QString()));
}

int ReplyDialects(ReplyClass c, const QByteArray& buffer, const ParameterSet& set, int entry) {
  if (c != ReplyClass::Value2) return 2;
  int fits = 0;
  for (int kind : {1, 2}) {
    const QByteArray text = ReceivedValueText(c, buffer, set, entry, kind);
    if (!text.isEmpty() && OutsideLimits(set, entry, text).isEmpty()) fits |= kind;
  }
  // A dialect-2 control sends the digits its value needs, or four: a leading 0 of two is a
  // byte's.
  if (CharAt(buffer, 10) == '0') fits &= ~2;
  return fits;
}
