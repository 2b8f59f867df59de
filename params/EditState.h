#pragma once
#include <QByteArray>
#include <QList>
#include <vector>

// What the user has changed in the open set since it was opened or last stored, and the
// steps to take changes back and do them again. A row counts as changed while its value
// (blanks around it aside) or its comment differs from the set as opened or stored. The
// window shows marks and asks its questions from this; nothing here touches a widget.

// A row's part of the set that editing and reading change.
struct RowState {
  QByteArray value;    // ParWert
  QByteArray comment;  // ParKommentar
  bool operator==(const RowState& o) const { return value == o.value && comment == o.comment; }
  bool operator!=(const RowState& o) const { return !(*this == o); }
};

struct RowChange {
  int row = 0;
  RowState before;
  RowState after;
};

// One step of the user's: a value or comment edit, or all that one read-all, read-one or
// take into the PC stored.
using EditStep = QList<RowChange>;

class ParameterSet;

// Kept by each set for itself; the calls that look at or change rows are given that set.
class EditState {
 public:
  // Steps beyond this many are forgotten, oldest first.
  static constexpr int kStepsKept = 1000;

  // Another file was opened into the set: the set as it stands is the baseline, nothing
  // changed, no steps.
  void Opened(const ParameterSet& set);
  // The set was stored: nothing changed any more; the steps stay, so an undo after storing
  // changes rows again.
  void Stored(const ParameterSet& set);

  bool Changed(const ParameterSet& set, int row) const;
  int ChangedCount(const ParameterSet& set) const;
  QList<int> ChangedRows(const ParameterSet& set) const;

  // A step already made in the table. Changes that leave their row as it was (blanks around
  // the value aside) are dropped, and a step without any is not kept. The steps to redo are
  // forgotten.
  void Done(const EditStep& step);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Puts the rows of the last step back as they were before it (ParWert, ParKommentar) and
  // returns them; empty when there is nothing to undo.
  QList<int> Undo(ParameterSet& set);
  // Makes the last undone step again; empty when there is none.
  QList<int> Redo(ParameterSet& set);

 private:
  std::vector<RowState> baseline_;  // index: row; slot 0 unused
  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
};
