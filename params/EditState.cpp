/*
 * Keeps a baseline of every row, the memo and the control line, taken at opening or storing, and
 * compares the set with it to tell which rows and texts are changed. Edits arrive as steps through
 * Done and TextsEdited; each kept step goes on the undo stack and clears the redo stack. Undo and
 * Redo move a step between the two stacks and write the rows' before or after states back into
 * ParWert and ParKommentar.
 */
#include "params/EditState.h"

#include "params/ParameterSet.h"
#include "params/ValueCell.h"

namespace {

// What the user sees as the same row: the value with other blanks around it is no change.
bool Same(const RowState& a, const RowState& b) {
  // Values compare through SameValueText; comments must match byte for byte.
  return SameValueText(a.value, b.value) && a.comment == b.comment;
}

void Put(ParameterSet& set, int row, const RowState& state) {
  // Rows outside 1..kTableSlots-1 are passed over without writing.
  if (row < 1 || row >= kTableSlots) return;
  set.ParWert[row] = state.value;
  set.ParKommentar[row] = state.comment;
}

}  // namespace

void EditState::Opened(const ParameterSet& set, const SetTexts& texts) {
  Stored(set, texts);
  undo_.clear();
  redo_.clear();
}

void EditState::Stored(const ParameterSet& set, const SetTexts& texts) {
  // Indexed by row with slot 0 unused; slots that ForEachEntry does not visit keep an empty
  // RowState. The undo and redo stacks are not touched.
  baseline_.assign(static_cast<size_t>(set.EntryCount()) + 1, RowState());
  set.ForEachEntry([&](int i) { baseline_[static_cast<size_t>(i)] = set.CurrentRow(i); });
  textsBaseline_ = texts_ = texts;
}

bool EditState::Changed(const ParameterSet& set, int row) const {
  // A row past the baseline, as in a set that grew after it was last stored, counts as unchanged.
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

SetChanges EditState::ChangesWith(const ParameterSet& set, const SetTexts& shown) const {
  // Without a file there is nothing to keep: no file could take the texts.
  if (!set.FileLoaded) return {};
  return {ChangedCount(set), shown.memo != textsBaseline_.memo, shown.control != textsBaseline_.control};
}

void EditState::Done(const EditStep& step) {
  Step kept;
  for (const RowChange& c : step)
    if (!Same(c.before, c.after)) kept.rows << c;
  if (!kept.rows.isEmpty()) Keep(kept);
}

void EditState::TextsEdited(const SetTexts& now) {
  if (now == texts_) return;
  // A texts step carries no rows, so its Undo returns an empty list.
  Keep({{}, true, texts_, now});
  texts_ = now;
}

void EditState::Keep(const Step& step) {
  undo_.push_back(step);
  // The 1001st step pushes out the oldest; any new step clears the redo stack.
  if (undo_.size() > static_cast<size_t>(kStepsKept)) undo_.erase(undo_.begin());
  redo_.clear();
}

QList<int> EditState::Undo(ParameterSet& set) {
  if (undo_.empty()) return {};
  const Step step = undo_.back();
  undo_.pop_back();
  QList<int> rows;
  // Backwards, so a row changed twice within the step ends as it was before the first.
  for (auto it = step.rows.rbegin(); it != step.rows.rend(); ++it) {
    Put(set, it->row, it->before);
    // Each row is listed once, in the order it was first met.
    if (!rows.contains(it->row)) rows << it->row;
  }
  // Texts go back only into texts_; the window has to read Texts() to show them.
  if (step.texts) texts_ = step.textsBefore;
  redo_.push_back(step);
  return rows;
}

QList<int> EditState::Redo(ParameterSet& set) {
  if (redo_.empty()) return {};
  const Step step = redo_.back();
  redo_.pop_back();
  QList<int> rows;
  // Forwards, so a row changed twice within the step ends as it was after the last change.
  for (const RowChange& c : step.rows) {
    Put(set, c.row, c.after);
    if (!rows.contains(c.row)) rows << c.row;
  }
  if (step.texts) texts_ = step.textsAfter;
  undo_.push_back(step);
  return rows;
}
