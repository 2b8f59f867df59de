/*
 * Type-ahead over a set's parameter numbers in up to three stages. Each key is appended to the
 * prefix kept for the current stage, and the search starts from the row the last stage matched. A
 * match stores the longer prefix and advances the stage; the third match or any miss resets the
 * stage to 0.
 */
#include "params/TypeAhead.h"

#include <QString>

#include "params/ParameterSet.h"
#include "platform/Cp850.h"

namespace {

QByteArray NumberOf(const ParameterSet& set, int row) {
  const QByteArray& num = set.ParNum[row];
  qsizetype first = 0, end = num.size();
  while (first < end && num[first] == ' ') ++first;
  while (end > first && num[end - 1] == ' ') --end;
  return num.mid(first, end - first);
}

// The first parameter row from `from` on whose number begins with prefix, or 0.
int FirstMatch(const ParameterSet& set, int from, const QByteArray& prefix) {
  // NextParamRow(from - 1) starts at `from` itself when it is a parameter row, so a longer prefix
  // can still match the row the shorter one found.
  for (int r = set.NextParamRow(from - 1); r != 0; r = set.NextParamRow(r))
    if (NumberOf(set, r).left(prefix.size()) == prefix) return r;
  return 0;
}

}  // namespace

void EndTypeAhead(TypeAheadSearch& search) { search.stage = 0; }

TypeAheadStep ContinueTypeAhead(const ParameterSet& set, TypeAheadSearch& search, QChar key) {
  // Numbers are held in code page 850; a character it lacks begins none of them.
  const QByteArray typed = platform::EncodeCp850(QString(key));
  const bool known = platform::DecodeCp850(typed) == QString(key);
  const int from = search.stage == 0 ? 1 : search.position;
  const QByteArray prefix =
      (search.stage == 0 ? QByteArray() : search.stage == 1 ? search.text1 : search.text2) + typed;
  const int row = known ? FirstMatch(set, from, prefix) : 0;
  if (row == 0) {
    EndTypeAhead(search);
    return {0, true};
  }
  if (search.stage == 2) {
    EndTypeAhead(search);
    return {row, true};
  }
  (search.stage == 0 ? search.text1 : search.text2) = prefix;
  search.position = row;
  ++search.stage;
  return {row, false};
}
