#pragma once
#include <QByteArray>
#include <vector>

// The one parameter table of the program, shared by every window. Entry i (1..N) is grid
// row i; slot 0 stays empty. The fields hold the file's bytes unchanged (code page 850).
constexpr int kTableSlots = 1001;
constexpr int kMaxEntries = 996;

extern QByteArray ParPrefix[kTableSlots];
extern QByteArray ParNum[kTableSlots];
extern QByteArray ParFunktion[kTableSlots];
extern QByteArray ParMax[kTableSlots];
extern QByteArray ParMin[kTableSlots];
extern QByteArray ParWert[kTableSlots];
extern QByteArray ParKommentar[kTableSlots];

// Raw lines of the last opened file, line k in slot k (slot 0 empty); at most 2000 lines.
extern std::vector<QByteArray> FileLines;
// Line number of the marker line ("#" or "*"); entries are 1..ListEnd-2. 0 before any file.
extern int ListEnd;
extern bool FileLoaded;

// N, the number of entries in use (0 before any file).
int EntryCount();

// The ParNum text of a heading row.
extern const QByteArray kHeadingNum;
bool IsHeadingRow(int entry);

// First entry whose ParNum equals num exactly, or 0.
int FindEntry(const QByteArray& num);

// The one walker over the table: every walk covers entries 1 to N, the last one included.
// Calls visit(i) for each entry i in order, headings included.
template <typename Visit>
void ForEachEntry(Visit visit) {
  const int n = EntryCount();
  for (int i = 1; i <= n && i < kTableSlots; ++i) visit(i);
}
// The first parameter row (headings skipped) after row `after`, or 0 when there is none
// up to N. FirstParamRow() == NextParamRow(0).
int NextParamRow(int after);
inline int FirstParamRow() { return NextParamRow(0); }
// Number of parameter rows (entries that are not headings).
int ParamRowCount();
