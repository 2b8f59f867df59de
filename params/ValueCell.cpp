#include "params/ValueCell.h"

namespace {
// Only blanks are trimmed: any other byte of a value (a tab, a CR, code page 850's
// non-breaking blank 0xFF) is part of it and must reach the file again when it is stored.
template <typename Text>
Text RightAlignedInFive(const Text& value) {
  qsizetype first = 0, end = value.size();
  while (first < end && value[first] == ' ') ++first;
  while (end > first && value[end - 1] == ' ') --end;
  const Text t = value.mid(first, end - first);
  if (t.isEmpty() || t.size() >= 5) return t;
  return Text(5 - t.size(), ' ') + t;
}
}  // namespace

QByteArray FormatValueCell(const QByteArray& value) { return RightAlignedInFive(value); }

QString FormatValueCell(const QString& value) { return RightAlignedInFive(value); }
