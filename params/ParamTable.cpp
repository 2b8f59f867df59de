/*
 * Defines the shared global table and its row queries; every count derives from ListEnd, so the
 * arrays mean nothing until a file sets it.
 */
#include "params/ParamTable.h"

#include <algorithm>

QByteArray ParPrefix[kTableSlots];
QByteArray ParNum[kTableSlots];
QByteArray ParFunktion[kTableSlots];
QByteArray ParMax[kTableSlots];
QByteArray ParMin[kTableSlots];
QByteArray ParWert[kTableSlots];
QByteArray ParKommentar[kTableSlots];

std::vector<QByteArray> FileLines(1);
int ListEnd = 0;
bool FileLoaded = false;

const QByteArray kHeadingNum(".  ");

int EntryCount() { return ListEnd >= 2 ? ListEnd - 2 : 0; }

bool IsHeadingRow(int entry) { return ParNum[entry] == kHeadingNum; }

int FindEntry(const QByteArray& num) {
  int found = 0;
  ForEachEntry([&](int i) {
    if (!found && ParNum[i] == num) found = i;
  });
  return found;
}

int NextParamRow(int after) {
  const int n = EntryCount();
  for (int i = std::max(after, 0) + 1; i <= n && i < kTableSlots; ++i)
    if (!IsHeadingRow(i)) return i;
  return 0;
}

int ParamRowCount() {
  int count = 0;
  ForEachEntry([&](int i) { count += IsHeadingRow(i) ? 0 : 1; });
  return count;
}
