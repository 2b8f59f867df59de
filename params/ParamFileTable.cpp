/*
 * Moves a parsed ParamFile into the global Par* arrays and back. TakeOverParamFile copies the
 * entries into slots 1..N and adopts the file's raw lines and marker line, so EntryCount, which
 * derives N from ListEnd, matches afterwards. ParamFileFromTable reads slots 1..EntryCount() into
 * a new ParamFile with the caller's control and memo lines.
 */
#include "params/ParamFileTable.h"

#include <algorithm>

#include "params/ParamTable.h"

void TakeOverParamFile(const ParamFile& file) {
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
    // Entry i takes comment i-1, so with 3 entries and 2 comments, entry 3 gets an empty one.
    ParKommentar[i] = static_cast<size_t>(i) <= file.comments.size() ? file.comments[i - 1]
                                                                     : QByteArray();
  }
  FileLines = file.fileLines;
  ListEnd = file.listEnd;
  FileLoaded = true;
}

ParamFile ParamFileFromTable(const QByteArray& control, const std::vector<QByteArray>& memo) {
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
