#pragma once
#include <QByteArray>
#include <vector>

#include "params/EditState.h"
#include "params/ParamFile.h"

constexpr int kTableSlots = 1001;
constexpr int kMaxEntries = 996;

// The ParNum text of a heading row.
extern const QByteArray kHeadingNum;

// One parameter set: the rows of a file, its raw lines and marker line, and what the user
// changed in it. The window's document holds the one set it shows, parlix-cli one per run;
// two sets share nothing. Entry i (1..N) is grid row i; slot 0 stays empty. The fields hold
// the file's bytes unchanged (code page 850).
class ParameterSet {
 public:
  QByteArray ParPrefix[kTableSlots];
  QByteArray ParNum[kTableSlots];
  QByteArray ParFunktion[kTableSlots];
  QByteArray ParMax[kTableSlots];
  QByteArray ParMin[kTableSlots];
  QByteArray ParWert[kTableSlots];
  QByteArray ParKommentar[kTableSlots];

  // Raw lines of the file read last, line k in slot k (slot 0 empty); at most 2000 lines.
  std::vector<QByteArray> FileLines = std::vector<QByteArray>(1);
  // Line number of the marker line ("#" or "*"); entries are 1..ListEnd-2. 0 before any file.
  int ListEnd = 0;
  bool FileLoaded = false;

  // What the user changed since the set was opened or stored.
  EditState Edits;

  // N, the number of entries in use (0 before any file).
  int EntryCount() const;
  bool IsHeadingRow(int entry) const;
  // First entry whose ParNum equals num exactly, or 0.
  int FindEntry(const QByteArray& num) const;

  // The one walker over the set: every walk covers entries 1 to N, the last one included.
  // Calls visit(i) for each entry i in order, headings included.
  template <typename Visit>
  void ForEachEntry(Visit visit) const {
    const int n = EntryCount();
    for (int i = 1; i <= n && i < kTableSlots; ++i) visit(i);
  }
  // The first parameter row (headings skipped) after row `after`, or 0 when there is none
  // up to N. FirstParamRow() == NextParamRow(0).
  int NextParamRow(int after) const;
  int FirstParamRow() const { return NextParamRow(0); }
  // Number of parameter rows (entries that are not headings).
  int ParamRowCount() const;

  // Row r as it stands now.
  RowState CurrentRow(int row) const;
  // The value of row r as storing writes it: as the grid shows it (right-aligned in 5),
  // at most 5 characters.
  QByteArray StoredValue(int row) const;

  // A completely read file replaces entries 1..N, FileLines and ListEnd, and FileLoaded
  // becomes true. Every comment slot is cleared first, then entries 1..N get the file's
  // comments (missing ones empty, surplus ones ignored). Other slots above N keep what
  // they held.
  void TakeOver(const ParamFile& file);
  // Entries 1..N with their comments, plus the control line and memo lines given. The
  // values are ParWert as it stands.
  ParamFile ToFile(const QByteArray& control, const std::vector<QByteArray>& memo) const;
  // Storing: every value takes the form StoredValue gives it, here in the set too, and the
  // set becomes the file to write.
  ParamFile Store(const QByteArray& control, const std::vector<QByteArray>& memo);
};
