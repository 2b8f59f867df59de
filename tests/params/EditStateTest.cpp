// What counts as a changed row, and the steps of undo and redo.
#include <gtest/gtest.h>

#include "params/ParameterSet.h"

namespace {

// Five entries with values 10..50 and no comments, taken as opened.
class EditStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kTableSlots; ++i) set.ParNum[i] = set.ParWert[i] = set.ParKommentar[i] = {};
    for (int i = 1; i <= 5; ++i) {
      set.ParNum[i] = QByteArray::number(100 + i);
      set.ParWert[i] = QByteArray::number(i * 10).rightJustified(5, ' ');
    }
    set.ListEnd = 7;
    edits.Opened(set);
  }
  // The step of setting row r to value v (and comment c), made in the set as the window does.
  void Edit(int r, const QByteArray& v, const QByteArray& c = {}) {
    const RowState before = set.CurrentRow(r);
    set.ParWert[r] = v;
    if (!c.isNull()) set.ParKommentar[r] = c;
    edits.Done({{r, before, set.CurrentRow(r)}});
  }

  ParameterSet set;
  EditState& edits = set.Edits;
};

TEST_F(EditStateTest, ARowIsChangedWhileValueOrCommentDiffersFromTheOpenedSet) {
  struct Case {
    const char* what;
    QByteArray value, comment;
    bool changed;
  };
  const Case cases[] = {
      {"the same value, other blanks", "20", "", false},
      {"the same value as opened", "   20", "", false},
      {"the same number as the control gives it", "  020", "", false},
      {"another value", "21", "", true},
      {"a comment", "   20", "NADEL NEU", true},
      {"an empty value", "", "", true},
  };
  for (const Case& c : cases) {
    SetUp();
    set.ParWert[2] = c.value;
    set.ParKommentar[2] = c.comment;
    EXPECT_EQ(edits.Changed(set, 2), c.changed) << c.what;
    EXPECT_EQ(edits.ChangedRows(set), c.changed ? QList<int>{2} : QList<int>{}) << c.what;
  }
}

TEST_F(EditStateTest, StoringClearsTheMarksAndKeepsTheSteps) {
  Edit(1, "11");
  Edit(4, "44", "KOMMENTAR");
  EXPECT_EQ(edits.ChangedRows(set), (QList<int>{1, 4}));
  EXPECT_EQ(edits.ChangedCount(set), 2);

  edits.Stored(set);
  EXPECT_EQ(edits.ChangedCount(set), 0);
  // Undo after storing: the row differs from the stored set again.
  EXPECT_EQ(edits.Undo(set), QList<int>{4});
  EXPECT_EQ(set.ParWert[4], QByteArray("   40"));
  EXPECT_EQ(set.ParKommentar[4], QByteArray());
  EXPECT_EQ(edits.ChangedRows(set), QList<int>{4});

  // Another set opened: nothing changed, nothing to undo or redo.
  edits.Opened(set);
  EXPECT_EQ(edits.ChangedCount(set), 0);
  EXPECT_FALSE(edits.CanUndo());
  EXPECT_FALSE(edits.CanRedo());
  EXPECT_TRUE(edits.Undo(set).isEmpty());
}

TEST_F(EditStateTest, UndoAndRedoGoOneStepAtATime) {
  Edit(1, "11");
  Edit(1, "12");
  Edit(3, "33", "C");
  EXPECT_EQ(edits.Undo(set), QList<int>{3});
  EXPECT_EQ(set.CurrentRow(3), (RowState{"   30", ""}));
  EXPECT_EQ(edits.Undo(set), QList<int>{1});
  EXPECT_EQ(set.ParWert[1], QByteArray("11"));
  EXPECT_EQ(edits.Redo(set), QList<int>{1});
  EXPECT_EQ(set.ParWert[1], QByteArray("12"));
  EXPECT_EQ(edits.Undo(set), QList<int>{1});
  EXPECT_EQ(edits.Undo(set), QList<int>{1});
  EXPECT_EQ(set.ParWert[1], QByteArray("   10"));
  EXPECT_FALSE(edits.CanUndo());
  EXPECT_EQ(edits.ChangedCount(set), 0);

  // A new step forgets what there was to redo.
  EXPECT_TRUE(edits.CanRedo());
  Edit(5, "55");
  EXPECT_FALSE(edits.CanRedo());
  EXPECT_TRUE(edits.Redo(set).isEmpty());
}

TEST_F(EditStateTest, AStepOfManyRowsIsUndoneAsAWhole) {
  // As a read-all stores it: every row in one step, some of them unchanged.
  EditStep read;
  for (int r = 1; r <= 5; ++r) {
    const RowState before = set.CurrentRow(r);
    if (r % 2) set.ParWert[r] = QByteArray::number(r * 10 + 1).rightJustified(5, ' ');
    read << RowChange{r, before, set.CurrentRow(r)};
  }
  edits.Done(read);
  EXPECT_EQ(edits.ChangedRows(set), (QList<int>{1, 3, 5}));
  EXPECT_EQ(edits.Undo(set), (QList<int>{5, 3, 1}));
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(set.ParWert[r], QByteArray::number(r * 10).rightJustified(5, ' ')) << r;
  EXPECT_EQ(edits.Redo(set), (QList<int>{1, 3, 5}));
  EXPECT_EQ(set.ParWert[3], QByteArray("   31"));
}

TEST_F(EditStateTest, AStepThatChangesNothingIsNoStep) {
  Edit(2, "20");  // the value it had, other blanks
  edits.Done({});
  edits.Done({{4, set.CurrentRow(4), set.CurrentRow(4)}});
  EXPECT_FALSE(edits.CanUndo());
}

TEST_F(EditStateTest, OnlyTheNewestStepsAreKept) {
  for (int i = 0; i <= EditState::kStepsKept; ++i) Edit(1, QByteArray::number(i % 2 ? 11 : 12));
  int undone = 0;
  while (!edits.Undo(set).isEmpty()) ++undone;
  EXPECT_EQ(undone, EditState::kStepsKept);
  // The oldest step, 10 -> 12, is gone: undo ends at its result.
  EXPECT_EQ(set.ParWert[1], QByteArray("12"));
}

// The memo and the control line beside the rows: changed while they differ from the set as
// opened or stored, one step each time they are handed over changed.
TEST_F(EditStateTest, TheTextsAreChangesAndStepsLikeRows) {
  set.FileLoaded = true;
  const SetTexts opened{{"ZEILE 1", "ZEILE 2"}, "QM52 V1.0"};
  edits.Opened(set, opened);
  struct Case {
    const char* what;
    SetTexts shown;
    bool memo, control;
  };
  const Case cases[] = {
      {"as opened", opened, false, false},
      {"a memo line more", {{"ZEILE 1", "ZEILE 2", ""}, "QM52 V1.0"}, true, false},
      {"another control line", {{"ZEILE 1", "ZEILE 2"}, "QM52 V1.1"}, false, true},
      {"both", {{"ZEILE 1"}, ""}, true, true},
  };
  for (const Case& c : cases) {
    const SetChanges changes = edits.ChangesWith(set, c.shown);
    EXPECT_EQ(changes.memo, c.memo) << c.what;
    EXPECT_EQ(changes.control, c.control) << c.what;
    EXPECT_EQ(changes.Any(), c.memo || c.control) << c.what;
  }

  const SetTexts typed{{"ZEILE 1", "ZEILE 2 NEU"}, "QM52 V1.0"};
  edits.TextsEdited(opened);  // unchanged: no step
  EXPECT_FALSE(edits.CanUndo());
  edits.TextsEdited(typed);
  Edit(2, "21");
  EXPECT_EQ(edits.Undo(set), QList<int>{2});
  EXPECT_EQ(edits.Texts(), typed);
  EXPECT_TRUE(edits.Undo(set).isEmpty());
  EXPECT_EQ(edits.Texts(), opened);
  EXPECT_TRUE(edits.Redo(set).isEmpty());
  EXPECT_EQ(edits.Texts(), typed);

  edits.Stored(set, typed);
  EXPECT_FALSE(edits.ChangesWith(set, typed).Any());
  EXPECT_TRUE(edits.ChangesWith(set, opened).memo);
  set.FileLoaded = false;
  EXPECT_FALSE(edits.ChangesWith(set, opened).Any()) << "no set, nothing to keep";
}

}  // namespace
