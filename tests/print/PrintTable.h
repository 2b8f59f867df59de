#pragma once
// The shared parameter table filled in code for the printing tests.
#include <QByteArray>
#include <vector>

#include "params/ParamTable.h"

struct TableRow {
  QByteArray num, wert, funktion, min, max, kommentar;
};

inline void ClearTable() {
  for (int i = 0; i < kTableSlots; ++i)
    ParPrefix[i] = ParNum[i] = ParFunktion[i] = ParMax[i] = ParMin[i] = ParWert[i] =
        ParKommentar[i] = QByteArray();
  ListEnd = 0;
  FileLoaded = false;
}

inline void FillTable(const std::vector<TableRow>& rows) {
  ClearTable();
  int i = 0;
  for (const TableRow& r : rows) {
    ++i;
    ParPrefix[i] = "AB ";
    ParNum[i] = r.num;
    ParWert[i] = r.wert;
    ParFunktion[i] = r.funktion;
    ParMin[i] = r.min;
    ParMax[i] = r.max;
    ParKommentar[i] = r.kommentar;
  }
  ListEnd = i + 2;
  FileLoaded = true;
}

// n entries numbered 101.., without comments unless listed in `commented` (1-based).
inline std::vector<TableRow> Rows(int n, std::vector<int> commented = {}) {
  std::vector<TableRow> rows;
  for (int i = 1; i <= n; ++i) {
    TableRow r{QByteArray::number(100 + i), QByteArray::number(i).rightJustified(5, ' '),
               "FUNKTION " + QByteArray::number(i), "    0", " 9999", {}};
    for (int c : commented)
      if (c == i) r.kommentar = "KOMMENTAR " + QByteArray::number(i);
    rows.push_back(r);
  }
  return rows;
}
