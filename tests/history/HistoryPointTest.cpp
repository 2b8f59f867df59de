// The point a command leaves: which value each row gets, how many rows changed, whether
// there is anything to commit, and what the message says.
#include "history/HistoryFixture.h"
#include "history/HistoryPoint.h"

namespace {

using Kind = RowOutcome::Kind;

// Rows of HistorySet: 2 = 100, 3 = 101, 4 = 102, 5 = 103 (switch), 6 = 104.
struct PointCase {
  // Used as the test's name by the generator at the instantiation below, so each must be a valid
  // gtest name and differ from every other case's name.
  const char* name;
  TransferCommands command;
  // A row may appear twice, as in the apply cases: once as Written, then again with what the
  // read-back found.
  std::vector<std::tuple<Kind, int, QByteArray>> outcomes;  // kind, row, the control's value
  // Turned into a whole file through SetWith and handed to DraftPoint by address; an empty list
  // passes nullptr, which makes the draft a machine's first point.
  QList<QByteArray> previous;  // values of 100..104 at the machine's last point; empty: none
  QList<QByteArray> expected;  // values of 100..104 in the new point
  // Every case without a previous point expects 5: on a first point each parameter row counts as
  // changed, even when the draft is not worth keeping.
  int rowsChanged;
  bool worthKeeping;
  QStringList said;  // in the message
  // Only the cases that have no previous point and are not worth keeping set this.
  bool unfinishedFirst = false;
};

// Splices each value of `v` right after the third column, so `v` needs five entries already
// padded. With kSetValues it gives the same bytes as HistorySet(), e.g. "AB 100 WERT A;  255;
// 0;" + "   25".
QByteArray SetWith(const QList<QByteArray>& v) {
  return Crlf({"AB .   GRUPPE;     ;     ;", "AB 100 WERT A;  255;    0;" + v[0], "AB 101 WERT B;  255;    0;" + v[1],
               "AB 102 WERT C;  255;    0;" + v[2], "AB 103 SCHALTER;   ON;  OFF;" + v[3],
               "AB 104 WERT D; 9999;    0;" + v[4], "QM52 V1.0", "#", "", "KOMMENTAR 1", "", "", "", "", "#end", "%",
               "MEMO", "%end"});
}

// Differs from kSetValues only in parameter 100 (20 against 25), so a row that keeps the set's
// value still counts as a change against this point.
const QList<QByteArray> kBefore{"   20", "    7", "  250", "  OFF", " 2500"};
const QList<QByteArray> kSetValues{"   25", "    7", "  250", "  OFF", " 2500"};

// Values the control gives end up right-aligned to five characters, e.g. "  30" is kept as "
// 30". In CompareDifferenceTakesTheControlsValue only rows 2 and 4 report. 102 becomes "   99",
// and 101, 103 and 104 are not reached, so they keep kBefore's values. Against kBefore only 102
// moved, so rowsChanged is 1. In WriteAllKeepsWhatWasWritten, the refused 103 keeps the previous
// point's ON rather than the set's OFF.
const PointCase kCases[] = {
    {"FirstReadAllTakesEveryValue", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  30"}, {Kind::Read, 3, "   8"}, {Kind::Read, 4, " 251"}, {Kind::Read, 5, "   ON"}, {Kind::Read, 6, "1234"}},
     {}, {"   30", "    8", "  251", "   ON", " 1234"}, 5, true,
     {"read-all M7: 5 rows changed", "Machine: M7", "Command: read-all", "Port: COM1 = /dev/ttyS0", "Dialect: 1",
      "Outcome: done", "Values: as the control gave them", "Rows-Changed: 5"}},
    {"RefusedRowKeepsThePreviousPoint", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  30"}, {Kind::Read, 3, "   7"}, {Kind::Refused, 4, ""}, {Kind::Read, 5, "  OFF"}, {Kind::NotAnswered, 6, ""}},
     kBefore, {"   30", "    7", "  250", "  OFF", " 2500"}, 1, true,
     {"Kept: refused 102; not answered 104: the previous point's values", "Rows-Changed: 1"}},
    {"CompareFindingTheSameValuesKeepsNothing", TransferCommands::Compare,
     {{Kind::Same, 2, "   20"}, {Kind::Same, 3, "7"}, {Kind::Same, 4, " 250"}, {Kind::Same, 5, "  OFF"}, {Kind::Same, 6, "2500"}},
     kBefore, kBefore, 0, false, {"compare M7: 0 rows changed"}},
    {"LeadingZerosAreNoChange", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  020"}, {Kind::Read, 3, "00007"}, {Kind::Read, 4, "  250"}, {Kind::Read, 5, "  OFF"}, {Kind::Read, 6, " 2500"}},
     kBefore, kBefore, 0, false, {}},
    {"CompareDifferenceTakesTheControlsValue", TransferCommands::Compare,
     {{Kind::Same, 2, "   20"}, {Kind::Different, 4, "  99"}},
     kBefore, {"   20", "    7", "   99", "  OFF", " 2500"}, 1, true,
     {"Kept: not reached 3 rows (101 .. 104): the previous point's values"}},
    {"SwitchGivenAsOneIsKeptAsOn", TransferCommands::ReadAll,
     {{Kind::Read, 5, "    1"}}, kBefore, {"   20", "    7", "  250", "   ON", " 2500"}, 1, true, {}},
    {"WriteAllKeepsWhatWasWritten", TransferCommands::WriteAll,
     {{Kind::Written, 2, ""}, {Kind::Written, 3, ""}, {Kind::Written, 4, ""}, {Kind::Refused, 5, ""}, {Kind::Written, 6, ""}},
     {"   20", "    7", "  250", "   ON", " 2500"}, {"   25", "    7", "  250", "   ON", " 2500"}, 1, true,
     {"write-all M7: 1 row changed", "Values: as written, not read back", "Kept: refused 103"}},
    {"ApplyKeepsWhatWasReadBack", TransferCommands::WriteMarked,
     {{Kind::Written, 2, ""}, {Kind::Written, 6, ""}, {Kind::Same, 2, "   25"}, {Kind::Different, 6, "  999"}},
     kBefore, {"   25", "    7", "  250", "  OFF", "  999"}, 2, true, {"Values: as read back after writing", "Rows-Changed: 2"}},
    {"ApplyWithoutReadBackSaysSo", TransferCommands::WriteMarked,
     {{Kind::Written, 2, ""}, {Kind::Written, 3, ""}, {Kind::Same, 2, "   25"}, {Kind::NotAnswered, 3, ""}},
     kBefore, {"   25", "    7", "  250", "  OFF", " 2500"}, 1, true,
     {"Values: as read back after writing; 1 row as written, not read back"}},
    {"NoValueAtAllKeepsNothing", TransferCommands::ReadAll, {{Kind::NotAnswered, 2, ""}}, {}, kSetValues, 5, false, {}, true},
    // No first point holds a value the control never gave or took.
    {"FirstReadAllCutShortMakesNoPoint", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  1"}, {Kind::Stopped, 3, ""}}, {}, {"    1", "    7", "  250", "  OFF", " 2500"}, 5, false,
     {}, true},
    {"FirstReadAllWithARefusedRowMakesNoPoint", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  1"}, {Kind::Read, 3, "  2"}, {Kind::Refused, 4, ""}, {Kind::Read, 5, "  ON"}, {Kind::Read, 6, "  5"}},
     {}, {"    1", "    2", "  250", "   ON", "    5"}, 5, false, {}, true},
    {"FirstWriteAllStoppedMakesNoPoint", TransferCommands::WriteAll,
     {{Kind::Written, 2, ""}, {Kind::Written, 3, ""}, {Kind::NotAnswered, 4, ""}}, {}, {"   25", "    7", "  250", "  OFF", " 2500"},
     5, false, {}, true},
    {"FirstApplyMakesNoPoint", TransferCommands::WriteMarked, {{Kind::Written, 2, ""}, {Kind::Same, 2, "   25"}}, {},
     {"   25", "    7", "  250", "  OFF", " 2500"}, 5, false, {}, true},
    {"FirstWriteAllDoneMakesOne", TransferCommands::WriteAll,
     {{Kind::Written, 2, ""}, {Kind::Written, 3, ""}, {Kind::Written, 4, ""}, {Kind::Written, 5, ""}, {Kind::Written, 6, ""}}, {},
     kSetValues, 5, true, {"Values: as written, not read back"}},
    {"ReadAllCutShortKeepsThePreviousPoint", TransferCommands::ReadAll,
     {{Kind::Read, 2, "  1"}, {Kind::Stopped, 3, ""}}, kBefore, {"    1", "    7", "  250", "  OFF", " 2500"}, 1, true,
     {"Kept: stopped 101; not reached 3 rows (102 .. 104): the previous point's values"}},
};

class DraftPointTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(DraftPointTest, ValuesCountAndMessage) {
  const PointCase& c = GetParam();
  // The set holds kSetValues, so the pc of a Written row is the set's value, e.g. "   25" for row
  // 2.
  const ParamFile set = ParsedSet(SetWith(kSetValues));
  QList<RowOutcome> outcomes;
  for (const auto& [kind, row, control] : c.outcomes) outcomes << Outcome(set, kind, row, control);
  const QByteArray previous = c.previous.isEmpty() ? QByteArray() : SetWith(c.previous);
  const history::PointDraft draft =
      history::DraftPoint(set, Facts("M7", c.command, outcomes), c.previous.isEmpty() ? nullptr : &previous);

  ParamFile point;
  // The draft's bytes must parse as a parameter file. The values are then compared raw, padding
  // included.
  ASSERT_TRUE(ReadParamFile(draft.bytes, &point));
  QList<QByteArray> values;
  // Entry 0 is the heading row, so rows 2..6 are entries 1..5, i.e. parameters 100..104.
  for (int row = 2; row <= 6; ++row) values << point.entries[size_t(row - 1)].wert;
  EXPECT_EQ(values, c.expected);
  EXPECT_EQ(draft.rowsChanged, c.rowsChanged);
  EXPECT_EQ(draft.worthKeeping, c.worthKeeping);
  EXPECT_EQ(draft.unfinishedFirst, c.unfinishedFirst);
  // Each expected line only has to occur somewhere in the message, in any order.
  for (const QString& line : c.said) EXPECT_TRUE(draft.message.contains(line)) << draft.message.toStdString();
  // Comments, memo and control line come from the set.
  EXPECT_EQ(point.comments, set.comments);
  EXPECT_EQ(point.memo, set.memo);
  EXPECT_EQ(point.control, set.control);
}

INSTANTIATE_TEST_SUITE_P(Commands, DraftPointTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ParsePointMessage reads the machine, command and Rows-Changed back from a drafted message.
// WithRowsChanged rewrites the count in both the subject, where 1 takes the singular "row", and
// the trailer. A message without that trailer parses to -1.
TEST(PointMessageTest, ParsedAndRecounted) {
  const ParamFile set = ParsedSet();
  const history::PointDraft draft =
      history::DraftPoint(set, Facts("M7", TransferCommands::ReadAll, ReadAll(set, {"1", "2", "3", "ON", "5"})), nullptr);
  const history::PointMessage parsed = history::ParsePointMessage(draft.message);
  EXPECT_EQ(parsed.machine, "M7");
  EXPECT_EQ(parsed.command, "read-all");
  EXPECT_EQ(parsed.rowsChanged, 5);
  const QString recounted = history::WithRowsChanged(draft.message, 1);
  EXPECT_TRUE(recounted.startsWith("read-all M7: 1 row changed\n")) << recounted.toStdString();
  EXPECT_EQ(history::ParsePointMessage(recounted).rowsChanged, 1);
  EXPECT_EQ(history::ParsePointMessage("Fix a comment by hand\n").rowsChanged, -1);
}

// "  020" against "   20" is not reported, so numeric equality rules here too. The expected list
// has after's rows in their order, the added 105 among them, and then 104, which only before
// holds.
TEST(DifferingRowsTest, ChangedAddedAndRemovedRows) {
  const ParamFile before = ParsedSet(SetWith({"   20", "    7", "  250", "  OFF", " 2500"}));
  ParamFile after = ParsedSet(SetWith({"  020", "    8", "  250", "   ON", " 2500"}));
  // Index 5 is parameter 104, since index 0 is the heading.
  after.entries.erase(after.entries.begin() + 5);  // 104 gone
  // A parameter that before lacks, so it comes back with missingBefore set and an empty before.
  after.entries.push_back({"AB ", "105", "NEU", "  255", "    0", "   12"});
  QStringList seen;
  for (const history::RowDifference& d : history::DifferingRows(before, after))
    seen << QString("%1:%2>%3%4%5").arg(QString(d.num), QString(d.before.trimmed()), QString(d.after.trimmed()),
                                        d.missingBefore ? "+" : "", d.missingAfter ? "-" : "");
  // Each entry reads num:before>after, with "+" for an added row and "-" for a removed one.
  EXPECT_EQ(seen, QStringList({"101:7>8", "103:OFF>ON", "105:>12+", "104:2500>-"}));
}

}  // namespace
