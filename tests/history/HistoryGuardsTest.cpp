// What a history point holds and when one is made, against literal files: a write whose
// read-back never runs is still kept, and a point is made only when something changed.
#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "support/TestRows.h"

namespace {

// Every parameter row written as the set holds it.
QList<RowOutcome> WrittenAll(const ParamFile& set) {
  QList<RowOutcome> outcomes;
  for (int row = 2; row <= 6; ++row) outcomes << Outcome(set, RowOutcome::Kind::Written, row);
  return outcomes;
}

class HistoryGuards : public HistoryTest {
 protected:
  QList<history::Point> Points(const QString& machine) {
    QList<history::Point> points;
    QString why;
    history::Repository repo = Open(root.path());
    EXPECT_TRUE(history::ListPoints(repo, machine, &points, &why)) << why.toStdString();
    return points;
  }
  QByteArray FileAt(const QString& machine, const QString& id) {
    QByteArray bytes;
    QString why;
    history::Repository repo = Open(root.path());
    EXPECT_TRUE(history::PointFile(repo, machine, id, &bytes, &why)) << why.toStdString();
    return bytes;
  }
};

// --verify defers a write-all's point to its read-back; a run that ends before the read-back
// (stopped, port lost) still keeps what was written when the keeper goes.
TEST_F(HistoryGuards, AWriteWaitingForAReadBackThatNeverRunsIsKept) {
  const ParamFile set = ParsedSet(HistorySet().replace("WERT C;  255;    0;  250", "WERT C;  255;    0;  199"));
  {
    history::Keeper keeper(QStringLiteral("cli"), root.path() + "/history");
    keeper.writesReadBack = true;
    EXPECT_FALSE(keeper.Keep(set, Facts("press-7", TransferCommands::WriteAll, WrittenAll(set))).committed);
  }
  const QList<history::Point> points = Points("press-7");
  ASSERT_EQ(points.size(), 1);
  EXPECT_EQ(points[0].command, "write-all");
  EXPECT_EQ(points[0].rowsChanged, 5);
  const QByteArray file = FileAt("press-7", points[0].id);
  EXPECT_TRUE(file.contains("AB 102 WERT C;  255;    0;  199\r\n")) << file.toStdString();
}

// The read-back that comes is folded into the write's point: one point, not two.
TEST_F(HistoryGuards, AReadBackJoinsTheWritesPoint) {
  const ParamFile set = ParsedSet();
  {
    history::Keeper keeper(QStringLiteral("cli"), root.path() + "/history");
    keeper.writesReadBack = true;
    EXPECT_FALSE(keeper.Keep(set, Facts("press-7", TransferCommands::WriteAll, WrittenAll(set))).committed);
    QList<RowOutcome> same;
    for (int row = 2; row <= 6; ++row)
      same << Outcome(set, RowOutcome::Kind::Same, row, set.entries[size_t(row - 1)].wert);
    EXPECT_TRUE(keeper.Keep(set, Facts("press-7", TransferCommands::Compare, same)).committed);
  }
  const QList<history::Point> points = Points("press-7");
  ASSERT_EQ(points.size(), 1);
  EXPECT_EQ(points[0].command, "write-all");
}

// A value the control gives again with other digits keeps the earlier bytes also in a point
// made for another row's change: only the changed row differs from the point before.
TEST_F(HistoryGuards, AValueGivenWithOtherDigitsKeepsItsEarlierBytes) {
  const ParamFile set = ParsedSet();
  ASSERT_TRUE(Keep(root.path(), set, Facts("m1", TransferCommands::ReadAll, ReadAll(set, {"25", "7", "250", "OFF", "2500"}))).committed);
  ASSERT_TRUE(Keep(root.path(), set, Facts("m1", TransferCommands::ReadAll, ReadAll(set, {"025", "07", "240", "OFF", "2500"}))).committed);
  const QList<history::Point> points = Points("m1");
  ASSERT_EQ(points.size(), 2);
  EXPECT_EQ(points[0].rowsChanged, 1);
  const QByteArray file = FileAt("m1", points[0].id);
  EXPECT_TRUE(file.contains("AB 100 WERT A;  255;    0;   25\r\nAB 101 WERT B;  255;    0;    7\r\n"
                            "AB 102 WERT C;  255;    0;  240\r\n"))
      << file.toStdString();
}

// A point is worth keeping when it is the machine's first, or when a value or the control
// line changed; never when the control gave no value.
struct WorthRow : NamedRow {
  QByteArray secondControl;  // the control line of the second read-all
  QList<QByteArray> second;  // the values of its rows 2..6 (empty: refused)
  bool kept;
  int rowsChanged;
};

class PointWorthKeeping : public HistoryGuards, public testing::WithParamInterface<WorthRow> {};

TEST_P(PointWorthKeeping, AfterAFirstReadAll) {
  const WorthRow& c = GetParam();
  const ParamFile first = ParsedSet();
  ASSERT_TRUE(Keep(root.path(), first, Facts("m1", TransferCommands::ReadAll, ReadAll(first, {"25", "7", "250", "OFF", "2500"}))).committed);
  const ParamFile second = ParsedSet(HistorySet(c.secondControl));
  const history::Keeper::Result r = Keep(root.path(), second, Facts("m1", TransferCommands::ReadAll, ReadAll(second, c.second)));
  EXPECT_EQ(r.committed, c.kept);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  const QList<history::Point> points = Points("m1");
  ASSERT_EQ(points.size(), c.kept ? 2 : 1);
  EXPECT_EQ(points[0].rowsChanged, c.rowsChanged);
}

INSTANTIATE_TEST_SUITE_P(
    , PointWorthKeeping,
    testing::Values(WorthRow{{"SameValuesAgain"}, "QM52 V1.0", {"25", "7", "250", "OFF", "2500"}, false, 5},
                    WorthRow{{"SameValueOtherDigits"}, "QM52 V1.0", {"025", "07", "250", "OFF", "2500"}, false, 5},
                    WorthRow{{"OneValueChanged"}, "QM52 V1.0", {"25", "7", "240", "OFF", "2500"}, true, 1},
                    WorthRow{{"ASwitchChanged"}, "QM52 V1.0", {"25", "7", "250", "ON", "2500"}, true, 1},
                    WorthRow{{"OnlyTheControlLineChanged"}, "QM52 V1.1", {"25", "7", "250", "OFF", "2500"}, true, 0},
                    WorthRow{{"NothingGiven"}, "QM52 V1.0", {"", "", "", "", ""}, false, 5},
                    WorthRow{{"NothingGivenUnderAnotherControlLine"}, "QM52 V1.1", {"", "", "", "", ""}, false, 5},
                    WorthRow{{"ARefusedRowKeepsItsValue"}, "QM52 V1.0", {"25", "", "250", "OFF", "2500"}, false, 5}),
    RowName());

}  // namespace
