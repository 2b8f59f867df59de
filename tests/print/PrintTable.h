/*
 * Keeps one shared ParameterSet for the printing tests and fills it from rows. ClearTable empties
 * every slot and marks no file loaded. FillTable clears first, then writes the rows from slot 1
 * on, so slot 0 stays empty, and sets ListEnd and FileLoaded. Rows builds numbered rows for
 * FillTable.
 */
#pragma once
// The set the printing tests print, filled in code.
#include <QByteArray>
#include <vector>

#include "params/ParameterSet.h"

struct TableRow {
  QByteArray num, wert, funktion, min, max, kommentar;
};

inline ParameterSet& PrintedSet() {
  static ParameterSet set;
  return set;
}

inline void ClearTable() {
  ParameterSet& set = PrintedSet();
  for (int i = 0; i < kTableSlots; ++i)
    set.ParPrefix[i] = set.ParNum[i] = set.ParFunktion[i] = set.ParMax[i] = set.ParMin[i] = set.ParWert[i] =
        set.ParKommentar[i] = QByteArray();
  set.ListEnd = 0;
  set.FileLoaded = false;
}

inline void FillTable(const std::vector<TableRow>& rows) {
  ClearTable();
  ParameterSet& set = PrintedSet();
  int i = 0;
  for (const TableRow& r : rows) {
    ++i;
    set.ParPrefix[i] = "AB ";
    set.ParNum[i] = r.num;
    set.ParWert[i] = r.wert;
    set.ParFunktion[i] = r.funktion;
    set.ParMin[i] = r.min;
    set.ParMax[i] = r.max;
    set.ParKommentar[i] = r.kommentar;
  }
  // ListEnd lies two past the last filled slot: three rows fill slots 1 to 3 and give ListEnd 5.
  set.ListEnd = i + 2;
  set.FileLoaded = true;
}

// n entries numbered 101.., without comments unless listed in `commented` (1-based).
inline std::vector<TableRow> Rows(int n, std::vector<int> commented = {}) {
  std::vector<TableRow> rows;
  for (int i = 1; i <= n; ++i) {
    // Row 3 gets number 103 and value "    3", right-justified to five characters.
    TableRow r{QByteArray::number(100 + i), QByteArray::number(i).rightJustified(5, ' '),
               "FUNKTION " + QByteArray::number(i), "    0", " 9999", {}};
    for (int c : commented)
      if (c == i) r.kommentar = "KOMMENTAR " + QByteArray::number(i);
    rows.push_back(r);
  }
  return rows;
}
