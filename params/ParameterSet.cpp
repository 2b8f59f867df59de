/*
 * Holds one parameter set in members instead of globals, with the same row queries and the
 * conversion to and from ParamFile. TakeOver fills the set from a file that has been read. ToFile
 * collects the set as it stands. Store first rewrites every value in place through StoredValue and
 * then calls ToFile, so afterwards the set and the returned file agree.
 */
#include "params/ParameterSet.h"

#include <algorithm>

#include "params/ValueCell.h"

const QByteArray kHeadingNum(".  ");

int ParameterSet::EntryCount() const { return ListEnd >= 2 ? ListEnd - 2 : 0; }

bool ParameterSet::IsHeadingRow(int entry) const { return ParNum[entry] == kHeadingNum; }

int ParameterSet::FindEntry(const QByteArray& num) const {
  int found = 0;
  ForEachEntry([&](int i) {
    if (!found && ParNum[i] == num) found = i;
  });
  return found;
}

int ParameterSet::NextParamRow(int after) const {
  const int n = EntryCount();
  for (int i = std::max(after, 0) + 1; i <= n && i < kTableSlots; ++i)
    if (!IsHeadingRow(i)) return i;
  return 0;
}

int ParameterSet::ParamRowCount() const {
  int count = 0;
  ForEachEntry([&](int i) { count += IsHeadingRow(i) ? 0 : 1; });
  return count;
}

RowState ParameterSet::CurrentRow(int row) const {
  // Rows outside the slot range give an empty state instead of indexing past the arrays.
  if (row < 1 || row >= kTableSlots) return {};
  return {ParWert[row], ParKommentar[row]};
}

QByteArray ParameterSet::StoredValue(int row) const {
  if (row < 1 || row >= kTableSlots) return {};
  // FormatValueCell right-aligns short values and leaves 5 or more characters alone, so left(5)
  // cuts "123456" to "12345".
  return FormatValueCell(ParWert[row]).left(5);
}

void ParameterSet::TakeOver(const ParamFile& file) {
  // All 1001 comment slots are cleared, not only 1..N, so a shorter file leaves no comments from a
  // longer one behind.
  for (QByteArray& comment : ParKommentar) comment.clear();
  const int n = std::min(file.entryCount(), kMaxEntries);
  for (int i = 1; i <= n; ++i) {
    const ParamEntry& e = file.entries[i - 1];
    ParPrefix[i] = e.prefix;
    ParNum[i] = e.num;
    ParFunktion[i] = e.funktion;
    ParMax[i] = e.max;
    ParMin[i] = e.min;
    ParWert[i] = e.wert;
    ParKommentar[i] = static_cast<size_t>(i) <= file.comments.size() ? file.comments[i - 1]
                                                                     : QByteArray();
  }
  FileLines = file.fileLines;
  ListEnd = file.listEnd;
  FileLoaded = true;
}

ParamFile ParameterSet::Store(const QByteArray& control, const std::vector<QByteArray>& memo) {
  ForEachEntry([this](int i) { ParWert[i] = StoredValue(i); });
  return ToFile(control, memo);
}

ParamFile ParameterSet::ToFile(const QByteArray& control, const std::vector<QByteArray>& memo) const {
  ParamFile file;
  const int n = std::min(EntryCount(), kMaxEntries);
  file.entries.resize(n);
  file.comments.resize(n);
  for (int i = 1; i <= n; ++i) {
    file.entries[i - 1] = {ParPrefix[i], ParNum[i], ParFunktion[i], ParMax[i], ParMin[i],
                           ParWert[i]};
    file.comments[i - 1] = ParKommentar[i];
  }
  file.control = control;
  file.memo = memo;
  return file;
}
