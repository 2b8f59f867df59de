#include "params/ValueCell.h"

namespace {
// Only blanks are trimmed: any other byte of a value (a tab, a CR, code page 850's
// non-breaking blank 0xFF) is part of it and must reach the file again when it is stored.
template <typename Text>
Text BlanksTrimmed(const Text& text) {
  qsizetype first = 0, end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.mid(first, end - first);
}

template <typename Text>
Text RightAlignedInFive(const Text& value) {
  // Most cells are already so ("  123"): no copy is made of them.
  if (value.size() == 5 && value[4] != ' ') return value;
  const Text t = BlanksTrimmed(value);
  if (t.isEmpty() || t.size() >= 5) return t;
  return Text(5 - t.size(), ' ') + t;
}
}  // namespace

QByteArray FormatValueCell(const QByteArray& value) { return RightAlignedInFive(value); }

QString FormatValueCell(const QString& value) { return RightAlignedInFive(value); }

QByteArray TrimBlanks(const QByteArray& text) { return BlanksTrimmed(text); }

QString TrimBlanks(const QString& text) { return BlanksTrimmed(text); }

namespace {
// Whole numbers by their digits alone: the control's "  025" is the file's "   25".
bool SameNumber(const QByteArray& a, const QByteArray& b) {
  bool okA = false, okB = false;
  const qlonglong x = a.trimmed().toLongLong(&okA);
  const qlonglong y = b.trimmed().toLongLong(&okB);
  return okA && okB && x == y;
}
}  // namespace

// Exact bytes first: a read-all asks this of every row for every row it stores.
bool SameValueText(const QByteArray& a, const QByteArray& b) {
  return a == b || TrimBlanks(a) == TrimBlanks(b) || SameNumber(a, b);
}
