#include "params/EditState.h"

#include "params/ParamTable.h"
#include "params/ValueCell.h"

EditState SetEdits;

namespace {

// What the user sees as the same row: the value with other blanks around it is no change.
bool Same(const RowState& a, const RowState& b) {
  return SameValueText(a.value, b.value) && a.comment == b.comment;
}

void Put(int row, const RowState& state) {
  if (row < 1 || row >= kTableSlots) return;
  ParWert[row] = state.value;
  ParKommentar[row] = state.comment;
}

}  // namespace

RowState CurrentRow(int row) {
  if (row < 1 || row >= kTableSlots) return {};
  return {ParWert[row], ParKommentar[row]};
}

void EditState::Opened() {
  Stored();
  undo_.clear();
  redo_.clear();
}

void EditState::Stored() {
  baseline_.assign(static_cast<size_t>(EntryCount()) + 1, RowState());
  ForEachEntry([this](int i) { baseline_[static_cast<size_t>(i)] = CurrentRow(i); });
}

bool EditState::Changed(int row) const {
  if (row < 1 || row > EntryCount() || static_cast<size_t>(row) >= baseline_.size()) return false;
  return !Same(CurrentRow(row), baseline_[static_cast<size_t>(row)]);
}

int EditState::ChangedCount() const { return static_cast<int>(ChangedRows().size()); }

QList<int> EditState::ChangedRows() const {
  QList<int> rows;
  ForEachEntry([&](int i) {
    if (Changed(i)) rows << i;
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

QList<int> EditState::Undo() {
  if (undo_.empty()) return {};
  const EditStep step = undo_.back();
  undo_.pop_back();
  QList<int> rows;
  // Backwards, so a row changed twice within the step ends as it was before the first.
  for (auto it = step.rbegin(); it != step.rend(); ++it) {
    Put(it->row, it->before);
    if (!rows.contains(it->row)) rows << it->row;
  }
  redo_.push_back(step);
  return rows;
}

QList<int> EditState::Redo() {
  if (redo_.empty()) return {};
  const EditStep step = redo_.back();
  redo_.pop_back();
  QList<int> rows;
  for (const RowChange& c : step) {
    Put(c.row, c.after);
    if (!rows.contains(c.row)) rows << c.row;
  }
  undo_.push_back(step);
  return rows;
}
