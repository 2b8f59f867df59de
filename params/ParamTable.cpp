#include "params/ParamTable.h"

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
  const int n = EntryCount();
  for (int i = 1; i <= n && i < kTableSlots; ++i)
    if (ParNum[i] == num) return i;
  return 0;
}
