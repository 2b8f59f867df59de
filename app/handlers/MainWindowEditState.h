#pragma once

class TForm1;

// Changed rows in the main window: the mark of one row and the count beside the file name,
// or of every row; the question before changes are thrown away by opening another file or
// by quitting (true: go on); undo and redo of the set's edits. What counts as changed, and
// the steps, are params/EditState.h.
class EditMarks {
 public:
  explicit EditMarks(TForm1& form) : f_(form) {}
  void ShowRowState(int row);
  void ShowEditState();
  // Only the count beside the file name.
  void ShowChangeCount();
  bool MayDiscardChanges(bool quitting);
  void UndoEdit();
  void RedoEdit();
  // The count's field, the undo and redo keys; once, when the window is built.
  void HookUp();

 private:
  TForm1& f_;
};
