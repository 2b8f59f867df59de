// Points of several keepers committed together (a hall's machines ending at once): each its
// own commit on the one before, as git shows them, in one pack written before the branch
// moves once; or, when that pack cannot be written, none kept and each keeper told.
#include <memory>

#include "history/HistoryFixture.h"
#include "history/PointQueue.h"

namespace {

const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 30, 0), Qt::OffsetFromUTC, 3600);

class KeptTogether : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    if (IsSkipped()) return;
    set = ParsedSet();
    folder = root.path() + "/history";
    // M0's point, kept alone before the burst.
    const history::Keeper::Result first =
        Keep(root.path(), set, Facts("M0", TransferCommands::ReadAll, ReadAll(set, {"25", "7", "250", "OFF", "2500"}), kMonday));
    ASSERT_TRUE(first.committed) << first.error.toStdString();
    before = first.id;
  }

  std::shared_ptr<history::Keeper> Keeper() {
    auto keeper = std::make_shared<history::Keeper>(QStringLiteral("cli"), folder);
    keeper->onFailure = [this](const QString& message) { failures << message; };
    return keeper;
  }

  ParamFile set;
  QString folder;
  QString before;
};

TEST_F(KeptTogether, EachPointItsOwnCommitInOnePackAndTheBranchMovedOnce) {
  const auto m1 = Keeper(), m2 = Keeper();
  const QList<RowOutcome> compare{Outcome(set, RowOutcome::Kind::Same, 2, "25"),
                                  Outcome(set, RowOutcome::Kind::Different, 4, "  99")};
  history::Keeper::KeepTogether({
      {m1, set, Facts("M1", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}), kMonday.addSecs(60))},
      {m2, set, Facts("M2", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "ON", "2500"}), kMonday.addSecs(61))},
      {m1, set, Facts("M1", TransferCommands::Compare, compare, kMonday.addSecs(62))},
  });
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
  // One commit a point, each on the one before, the first on M0's.
  EXPECT_EQ(git.Git(folder, {"log", "--format=%ad %s", "--date=iso"}).out,
            "2024-03-04 09:31:02 +0100 compare M1: 2 rows changed\n"
            "2024-03-04 09:31:01 +0100 read-all M2: 5 rows changed\n"
            "2024-03-04 09:31:00 +0100 read-all M1: 5 rows changed\n"
            "2024-03-04 09:30:00 +0100 read-all M0: 5 rows changed\n");
  EXPECT_EQ(git.Git(folder, {"rev-parse", "HEAD~3"}).out.trimmed(), before);
  EXPECT_EQ(git.Git(folder, {"rev-list", "--count", "--merges", "HEAD"}).out, "0\n");
  // What each point holds, as git shows it.
  EXPECT_EQ(git.Git(folder, {"show", "HEAD~2:M1.par"}).out.toLatin1(),
            HistorySet().replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;    1"));
  EXPECT_EQ(git.Git(folder, {"show", "HEAD~1:M2.par"}).out.toLatin1(),
            HistorySet()
                .replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;    2")
                .replace("AB 103 SCHALTER;   ON;  OFF;  OFF", "AB 103 SCHALTER;   ON;  OFF;   ON"));
  EXPECT_EQ(git.Git(folder, {"show", "HEAD:M1.par"}).out.toLatin1(),
            HistorySet()
                .replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   25")
                .replace("AB 102 WERT C;  255;    0;  250", "AB 102 WERT C;  255;    0;   99"));
  // M0's objects stay loose; the burst's are one pack: three blobs, trees and commits.
  EXPECT_EQ(ObjectPlaces(folder), "count: 4 in-pack: 9 packs: 1");
  // The branch moved once for the three.
  EXPECT_EQ(git.Git(folder, {"reflog", "--format=%gs", "main"}).out,
            "commit: 3 points, the last compare M1: 2 rows changed\n"
            "commit: read-all M0: 5 rows changed\n");
  // The work tree followed once to the last point.
  EXPECT_EQ(FileBytes(folder + "/M1.par"), git.Git(folder, {"show", "HEAD:M1.par"}).out.toLatin1());
  EXPECT_EQ(git.Git(folder, {"status", "--porcelain"}).out, "");
  EXPECT_EQ(git.Git(folder, {"fsck", "--strict", "--no-dangling"}).exit, 0);
}

TEST_F(KeptTogether, APackThatCannotBeWrittenKeepsNoneAndEachKeeperSaysSo) {
  // No pack can be made where packs go.
  ASSERT_TRUE(QDir(folder + "/.git/objects/pack").removeRecursively());
  ASSERT_TRUE(PutFile(folder + "/.git/objects/pack", "in the way"));
  const auto m1 = Keeper(), m2 = Keeper();
  history::Keeper::KeepTogether({
      {m1, set, Facts("M1", TransferCommands::ReadAll, ReadAll(set, {"1", "7", "250", "OFF", "2500"}), kMonday.addSecs(60))},
      {m2, set, Facts("M2", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "OFF", "2500"}), kMonday.addSecs(61))},
  });
  ASSERT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
  for (const QString& failure : failures)
    EXPECT_TRUE(failure.startsWith("The history " + folder + " cannot be written: the points cannot be written: "))
        << failure.toStdString();
  EXPECT_EQ(git.Git(folder, {"rev-parse", "HEAD"}).out.trimmed(), before);
  EXPECT_EQ(git.Git(folder, {"reflog", "--format=%gs", "main"}).out, "commit: read-all M0: 5 rows changed\n");
  EXPECT_EQ(ObjectPlaces(folder), "count: 4 in-pack: 0 packs: 0");
  EXPECT_FALSE(QFile::exists(folder + "/M1.par"));
  EXPECT_TRUE(history::QueueIsEmpty(folder));
}

TEST_F(KeptTogether, AWritesPointWaitsForItsReadBackInTheSameBurst) {
  const auto m1 = Keeper(), m2 = Keeper();
  m1->writesReadBack = true;
  ParamFile written = set;
  written.entries[1].wert = "   26";
  QList<RowOutcome> writes;
  for (int row : {2, 3, 4, 5, 6}) writes << Outcome(written, RowOutcome::Kind::Written, row);
  // The read-back finds 100 as written and 102 not as the write left it.
  const QList<RowOutcome> readBack{Outcome(written, RowOutcome::Kind::Same, 2, "26"),
                                   Outcome(written, RowOutcome::Kind::Different, 4, "  99")};
  history::Keeper::KeepTogether({
      {m1, written, Facts("M1", TransferCommands::WriteAll, writes, kMonday.addSecs(60))},
      {m2, set, Facts("M2", TransferCommands::ReadAll, ReadAll(set, {"2", "7", "250", "OFF", "2500"}), kMonday.addSecs(61))},
      {m1, written, Facts("M1", TransferCommands::Compare, readBack, kMonday.addSecs(62))},
  });
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
  // The write's point lands after M2's, at its read-back's time, holding what was read back.
  EXPECT_EQ(git.Git(folder, {"log", "-3", "--format=%ad %s", "--date=iso"}).out,
            "2024-03-04 09:31:02 +0100 write-all M1: 5 rows changed\n"
            "2024-03-04 09:31:01 +0100 read-all M2: 5 rows changed\n"
            "2024-03-04 09:30:00 +0100 read-all M0: 5 rows changed\n");
  EXPECT_EQ(git.Git(folder, {"show", "HEAD:M1.par"}).out.toLatin1(),
            HistorySet()
                .replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26")
                .replace("AB 102 WERT C;  255;    0;  250", "AB 102 WERT C;  255;    0;   99"));
}

}  // namespace
