#include "params/EditState.h"

#include "params/ParameterSet.h"
#include "params/ValueCell.h"

namespace {

// Whole numbers by their digits alone: the control's "  025" is the file's "   25".
bool SameNumber(const QByteArray& a, const QByteArray& b) {
  bool okA = false, okB = false;
  const qlonglong x = a.trimmed().toLongLong(&okA);
  const qlonglong y = b.trimmed().toLongLong(&okB);
  return okA && okB && x == y;
}

// Exact bytes first: a read-all asks this of every row for every row it stores.
bool SameValue(const QByteArray& a, const QByteArray& b) {
  return a == b || TrimBlanks(a) == TrimBlanks(b) || SameNumber(a, b);
}

// What the user sees as the same row: the value with other blanks around it is no change.
bool Same(const RowState& a, const RowState& b) {
  return SameValue(a.value, b.value) && a.comment == b.comment;
}

void Put(ParameterSet& set, int row, const RowState& state) {
  if (row < 1 || row >= kTableSlots) return;
  set.ParWert[row] = state.value;
  set.ParKommentar[row] = state.comment;
}

}  // namespace

void EditState::Opened(const ParameterSet& set) {
  Stored(set);
  undo_.clear();
  redo_.clear();
}

void EditState::Stored(const ParameterSet& set) {
  baseline_.assign(static_cast<size_t>(set.EntryCount()) + 1, RowState());
  set.ForEachEntry([&](int i) { baseline_[static_cast<size_t>(i)] = set.CurrentRow(i); });
}

bool EditState::Changed(const ParameterSet& set, int row) const {
  if (row < 1 || row > set.EntryCount() || static_cast<size_t>(row) >= baseline_.size()) return false;
  return !Same(set.CurrentRow(row), baseline_[static_cast<size_t>(row)]);
}

int EditState::ChangedCount(const ParameterSet& set) const {
  return static_cast<int>(ChangedRows(set).size());
}

QList<int> EditState::ChangedRows(const ParameterSet& set) const {
  QList<int> rows;
  set.ForEachEntry([&](int i) {
    if (Changed(set, i)) rows << i;
  });
  return rows;
}

void EditState::Done(const EditStep& step) {
  EditStep kept;
  for (const RowChange& c : step)
    if (!Same(c.before, c.after)) kept << c;
  if (kept.isEmpty()) return;
  undo_.push_back(kept);
  if (undo_.size() > static_cast<size_t>(kStepsKept)) undo_.erase(undo_.begin());
  redo_.clear();
}

QList<int> EditState::Undo(ParameterSet& set) {
  if (undo_.empty()) return {};
  const EditStep step = undo_.back();
  undo_.pop_back();
  QList<int> rows;
  // Backwards, so a row changed twice within the step ends as it was before the first.
  for (auto it = step.rbegin(); it != step.rend(); ++it) {
    Put(set, it->row, it->before);
    if (!rows.contains(it->row)) rows << it->row;
  }
  redo_.push_back(step);
  return rows;
}

QList<int> EditState::Redo(ParameterSet& set) {
  if (redo_.empty()) return {};
  const EditStep step = redo_.back();
  redo_.pop_back();
  QList<int> rows;
  for (const RowChange& c : step) {
    Put(set, c.row, c.after);
    if (!rows.contains(c.row)) rows << c.row;
  }
  undo_.push_back(step);
  return rows;
}
