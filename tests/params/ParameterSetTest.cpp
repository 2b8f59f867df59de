// A parameter set: the walker over its entries reaches the last one, and two sets in one
// process share nothing.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "support/ParamFixtures.h"

namespace {

// Entries 1..n; the rows listed in `headings` are heading rows.
void SetTable(ParameterSet& set, int n, const std::vector<int>& headings) {
  // Every slot is cleared first because one set is reused across cases, so numbers from an
  // earlier, longer table must not survive into the next case.
  for (int i = 0; i < kTableSlots; ++i) set.ParNum[i].clear();
  for (int i = 1; i <= n; ++i) set.ParNum[i] = QByteArray::number(100 + i);
  for (int h : headings) set.ParNum[h] = kHeadingNum;
  // ListEnd sits two rows past the last entry: 10 entries give 12, and 0 entries give 2.
  set.ListEnd = n + 2;
}

std::vector<int> ParamRows(const ParameterSet& set) {
  std::vector<int> rows;
  // Both walk methods return 0 when no parameter row follows, so 0 ends the loop; a table of only
  // headings, or no entries, gives an empty list.
  for (int r = set.FirstParamRow(); r != 0; r = set.NextParamRow(r)) rows.push_back(r);
  return rows;
}

// In {5, {2, 5}} the last entry is itself a heading, so the walk stops at row 4; in {10, {}} row
// 10, the row just before ListEnd - 1, is still reached.
TEST(ParamTableWalk, ParamRowsSkipHeadingsAndIncludeTheLastEntry) {
  struct Case {
    int n;
    std::vector<int> headings;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {10, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // set.ListEnd 12
      {6, {1, 2, 3}, {4, 5, 6}},
      {5, {2, 5}, {1, 3, 4}},
      {1, {}, {1}},
      {3, {1, 2, 3}, {}},
      {0, {}, {}},
  };
  ParameterSet set;
  for (const Case& c : cases) {
    SetTable(set, c.n, c.headings);
    EXPECT_EQ(ParamRows(set), c.rows) << "n=" << c.n;
    // ParamRowCount must agree with the walk, headings excluded.
    EXPECT_EQ(set.ParamRowCount(), static_cast<int>(c.rows.size())) << "n=" << c.n;
  }
}

TEST(ParamTableWalk, EveryEntryIsVisitedOnceInOrder) {
  ParameterSet set;
  SetTable(set, 7, {1, 7});
  std::vector<int> seen;
  // ForEachEntry visits heading rows too: rows 1 and 7 are headings here yet appear in the list.
  set.ForEachEntry([&](int i) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // Row 7 was first given 107 and then the heading mark, so no row holds 107 and FindEntry answers
  // 0.
  EXPECT_EQ(set.FindEntry("107"), 0);  // a heading's number is not its own
  EXPECT_EQ(set.FindEntry("106"), 6);
}

// Two files open at once, each in its own set; what is done to the first.
struct OtherSetCase {
  // The name labels the case in failure output and in the generated test name.
  const char* name;
  std::function<void(ParameterSet& set)> act;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const OtherSetCase& c, std::ostream* os) { *os << c.name; }

ParamFile Read(const QByteArray& bytes) {
  ParamFile file;
  // A refused file fails the test, but the file object is still returned so the test can go on.
  EXPECT_TRUE(ReadParamFile(bytes, &file));
  return file;
}

// Two entries, a control line, two comment lines and a one-line memo.
const QByteArray kFirst = Crlf({"AB 101 NADEL;  360;    0;   90", "AB 102 SPANNUNG;  255;    0;   20",
                                "QM52 V1.0", "#", "K1", "", "#end", "%", "MEMO", "%end"});
// Three entries with a heading in row 2, so taking it over gives ListEnd 5.
const QByteArray kSecond = Crlf({"CD 201 TAKT; 9999;    0; 1500", "CD .   GRUPPE;     ;     ;",
                                 "CD 203 LICHT;   ON;  OFF;  OFF", "DA220 V2.1", "#", "", "", "L3", "#end"});

// A value or comment typed, taken back and done again, stored, another file opened.
void TypeValue(ParameterSet& set) {
  // The row state is captured before the change so that Done records the step from it to the state
  // after; Undo goes back to it.
  const RowState before = set.CurrentRow(2);
  set.ParWert[2] = "   77";
  set.ParKommentar[2] = "NEU";
  set.Edits.Done({{2, before, set.CurrentRow(2)}});
}

class OtherSet : public ::testing::TestWithParam<OtherSetCase> {};

// Both sets take over a file and are marked opened; the second is copied as the reference, and the
// first's stored bytes are kept to prove that the action changed something.
TEST_P(OtherSet, IsLeftAsItWasOpened) {
  ParameterSet first, second;
  first.TakeOver(Read(kFirst));
  first.Edits.Opened(first);
  second.TakeOver(Read(kSecond));
  second.Edits.Opened(second);
  const ParameterSet untouched = second;
  const QByteArray firstBefore = WriteParamFile(first.ToFile({}, {}));

  GetParam().act(first);

  // Without this check an action that did nothing would pass the comparison below trivially.
  EXPECT_NE(WriteParamFile(first.ToFile({}, {})), firstBefore) << "the first set was not changed";
  for (int i = 0; i < kTableSlots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(second.ParPrefix[i], untouched.ParPrefix[i]);
    EXPECT_EQ(second.ParNum[i], untouched.ParNum[i]);
    EXPECT_EQ(second.ParFunktion[i], untouched.ParFunktion[i]);
    EXPECT_EQ(second.ParMax[i], untouched.ParMax[i]);
    EXPECT_EQ(second.ParMin[i], untouched.ParMin[i]);
    EXPECT_EQ(second.ParWert[i], untouched.ParWert[i]);
    EXPECT_EQ(second.ParKommentar[i], untouched.ParKommentar[i]);
  }
  EXPECT_EQ(second.FileLines, untouched.FileLines);
  EXPECT_EQ(second.ListEnd, 5);
  EXPECT_TRUE(second.FileLoaded);
  // No changed rows and no undo or redo steps show that the second set's edit history is its own.
  EXPECT_EQ(second.Edits.ChangedCount(second), 0);
  EXPECT_FALSE(second.Edits.CanUndo());
  EXPECT_FALSE(second.Edits.CanRedo());
}

INSTANTIATE_TEST_SUITE_P(
    EditsOfTheFirst, OtherSet,
    ::testing::Values(
        OtherSetCase{"ValueAndCommentTyped", TypeValue},
        OtherSetCase{"TypedThenUndone",
                     [](ParameterSet& set) {
                       TypeValue(set);
                       // Undo then has to act while a value typed into row 1 was never recorded.
                       set.ParWert[1] = "   91";  // not yet a step
                       set.Edits.Undo(set);
                     }},
        OtherSetCase{"UndoneThenRedone",
                     [](ParameterSet& set) {
                       TypeValue(set);
                       set.Edits.Undo(set);
                       set.Edits.Redo(set);
                     }},
        OtherSetCase{"TypedThenStored",
                     [](ParameterSet& set) {
                       TypeValue(set);
                       set.Edits.Stored(set);
                     }},
        OtherSetCase{"AnotherFileOpened",
                     [](ParameterSet& set) {
                       // A file with a single entry replaces the first set's whole table.
                       set.TakeOver(Read(Crlf({"EF 301 X;    9;    0;    1", "X", "#", "#end"})));
                       set.Edits.Opened(set);
                     }}),
    [](const ::testing::TestParamInfo<OtherSetCase>& info) { return std::string(info.param.name); });

}  // namespace
