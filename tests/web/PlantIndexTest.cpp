// The plant view's index over real histories: it follows the head by reading again only
// the machines that new commits touched, and a history it cannot read is said, not shown
// as an empty plant.
#include <QFile>

#include "history/HistoryFixture.h"
#include "history/Approved.h"
#include "history/PlantIndex.h"

namespace {

class PlantIndexTest : public HistoryTest {
 protected:
  void Read(const QString& machine, const QList<QByteArray>& values) {
    const ParamFile set = ParsedSet();
    ASSERT_TRUE(Keep(root.path(), set, Facts(machine, TransferCommands::ReadAll, ReadAll(set, values))).committed);
  }
  QString folder() const { return root.path() + "/history"; }
};

TEST_F(PlantIndexTest, FollowsTheHeadReadingOnlyTheMachinesTouched) {
  for (const char* m : {"M1", "M2", "M3"}) Read(m, {"25", "7", "250", "OFF", "2500"});
  history::PlantIndex index(folder());
  QString why;
  ASSERT_TRUE(index.Refresh(&why)) << why.toStdString();
  EXPECT_EQ(index.lastReread(), 3);
  EXPECT_EQ(index.machines().keys(), (QStringList{"M1", "M2", "M3"}));
  EXPECT_EQ(index.machine("M2")->drift.state, history::DriftState::NoApproved);

  // Nothing new: nothing read again.
  ASSERT_TRUE(index.Refresh(&why));
  EXPECT_EQ(index.lastReread(), 0);

  // One new point: that machine alone.
  Read("M2", {"25", "8", "250", "OFF", "2500"});
  ASSERT_TRUE(index.Refresh(&why));
  EXPECT_EQ(index.lastReread(), 1);
  EXPECT_EQ(index.machine("M2")->points.size(), 2);
  EXPECT_EQ(index.machine("M1")->points.size(), 1);
  // When each value last changed: 101 at the new point, 100 at the first.
  EXPECT_EQ(index.machine("M2")->changedAt.value("101", -1), 0);
  EXPECT_EQ(index.machine("M2")->changedAt.value("100", -1), 1);

  // An approval: that machine's drift, now against its set.
  history::Repository repo = Open(root.path());
  ASSERT_TRUE(history::Approve(repo, {{"M2", HistorySet()}}, {}, QDateTime::currentDateTime(), nullptr, &why))
      << why.toStdString();
  ASSERT_TRUE(index.Refresh(&why));
  EXPECT_EQ(index.lastReread(), 1);
  const history::MachineDrift& drift = index.machine("M2")->drift;
  EXPECT_EQ(drift.state, history::DriftState::Drifted);
  ASSERT_EQ(drift.rows.size(), 1);
  EXPECT_EQ(drift.rows[0].num, "101");

  // A head that did not grow from the one indexed (put back by another client): all again.
  ASSERT_EQ(git.Git(folder(), {"reset", "-q", "--hard", "HEAD~2"}).exit, 0);
  ASSERT_TRUE(index.Refresh(&why));
  EXPECT_EQ(index.lastReread(), 3);
  EXPECT_EQ(index.machine("M2")->points.size(), 1);

  // Made in one walk, each machine's points are those that history NAME lists.
  Read("M3", {"26", "7", "250", "OFF", "2500"});
  Read("M3", {"27", "7", "250", "OFF", "2500"});
  history::PlantIndex fresh(folder());
  ASSERT_TRUE(fresh.Refresh(&why));
  for (const char* m : {"M1", "M2", "M3"}) {
    QList<history::Point> listed;
    ASSERT_TRUE(history::ListPoints(repo, m, &listed, &why));
    QStringList a, b;
    for (const history::Point& p : listed) a << p.id + p.command + QString::number(p.rowsChanged);
    for (const history::Point& p : fresh.machine(m)->points) b << p.id + p.command + QString::number(p.rowsChanged);
    EXPECT_EQ(a, b) << m;
  }
}

TEST_F(PlantIndexTest, AHistoryThatCannotBeReadIsSaid) {
  Read("M1", {"25", "7", "250", "OFF", "2500"});
  history::PlantIndex index(folder());
  QString why;
  ASSERT_TRUE(index.Refresh(&why));
  ASSERT_EQ(index.machines().size(), 1);
  // The head's commit is gone: an error, and no machine is left to show as if all were well.
  const QString head = git.Git(folder(), {"rev-parse", "HEAD"}).out.trimmed();
  QFile ref(folder() + "/.git/refs/heads/main");
  ASSERT_TRUE(ref.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ref.write(QByteArray(40, '1') + "\n");
  ref.close();
  EXPECT_FALSE(index.Refresh(&why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(index.machines().isEmpty());
  ASSERT_EQ(git.Git(folder(), {"update-ref", "refs/heads/main", head}).exit, 0);
  EXPECT_TRUE(index.Refresh(&why)) << why.toStdString();
  EXPECT_EQ(index.machines().size(), 1);

  history::PlantIndex none(root.path() + "/nothing-here");
  EXPECT_FALSE(none.Refresh(&why));
}

}  // namespace
