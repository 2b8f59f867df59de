#pragma once
#include <QByteArray>
#include <QList>
#include <vector>

// What the user has changed in the open set since it was opened or last stored, and the
// steps to take changes back and do them again. A row counts as changed while its value
// (blanks around it aside) or its comment differs from the set as opened or stored; the
// memo and the control line while they differ from theirs. The window shows marks and asks
// its questions from this; nothing here touches a widget.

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

// The set's texts beside its rows, as the file keeps them: the memo's lines and the control
// line. The window holds them; it hands them over as they stand.
struct SetTexts {
  std::vector<QByteArray> memo;
  QByteArray control;
  bool operator==(const SetTexts& o) const { return memo == o.memo && control == o.control; }
  bool operator!=(const SetTexts& o) const { return !(*this == o); }
};

// What is changed, with the texts as they stand.
struct SetChanges {
  int rows = 0;
  bool memo = false;
  bool control = false;
  bool Any() const { return rows > 0 || memo || control; }
};

class ParameterSet;

// Kept by each set for itself; the calls that look at or change rows are given that set.
class EditState {
 public:
  // Steps beyond this many are forgotten, oldest first.
  static constexpr int kStepsKept = 1000;

  // Another file was opened into the set: the set as it stands and `texts` are the
  // baseline, nothing changed, no steps.
  void Opened(const ParameterSet& set, const SetTexts& texts = {});
  // The set was stored: nothing changed any more; the steps stay, so an undo after storing
  // changes rows again.
  void Stored(const ParameterSet& set, const SetTexts& texts = {});

  bool Changed(const ParameterSet& set, int row) const;
  int ChangedCount(const ParameterSet& set) const;
  QList<int> ChangedRows(const ParameterSet& set) const;
  // Rows, and the texts as they stand now (`shown`) against the set as opened or stored;
  // nothing while no file is loaded into the set.
  SetChanges ChangesWith(const ParameterSet& set, const SetTexts& shown) const;

  // The texts as the last step left them (undo and redo put them back here).
  const SetTexts& Texts() const { return texts_; }
  // The texts now stand as `now`: one step when they differ from Texts().
  void TextsEdited(const SetTexts& now);

  // A step already made in the table. Changes that leave their row as it was (blanks around
  // the value aside) are dropped, and a step without any is not kept. The steps to redo are
  // forgotten.
  void Done(const EditStep& step);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Puts the rows of the last step back as they were before it (ParWert, ParKommentar) and
  // returns them; empty when there is nothing to undo or the step changed only the texts
  // (Texts() then has them as before it).
  QList<int> Undo(ParameterSet& set);
  // Makes the last undone step again; empty when there is none.
  QList<int> Redo(ParameterSet& set);

 private:
  struct Step {
    EditStep rows;
    bool texts = false;  // the step changed the texts from textsBefore to textsAfter
    SetTexts textsBefore, textsAfter;
  };
  void Keep(const Step& step);

  std::vector<RowState> baseline_;  // index: row; slot 0 unused
  SetTexts textsBaseline_;
  SetTexts texts_;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
};
