// Machines of a hall that end together: their history points are committed together, each
// machine's its own commit on the one before, in one pack, as the git client shows them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "fleet/FleetRun.h"
#include "fleet/ThreeRowSet.h"
#include "history/HistoryFixture.h"
#include "i18n/Texts.h"
#include "link/ServiceLog.h"
#include "sim/SimControl.h"

namespace {

class FleetHistory : public HistoryTest {
 protected:
  // Three controls, each holding its own value of 001, and a read-all of them into out/.
  void SetUpHall() {
    for (int i = 0; i < 3; ++i) {
      QString error;
      controls.push_back(std::make_unique<SimControl>());
      ASSERT_TRUE(controls.back()->loadParamFileBytes(kThreeRowSet, &error)) << error.toStdString();
      controls.back()->setValue("001", uint16_t(11 * (i + 1)));
      ASSERT_TRUE(controls.back()->start(5 + i, &error)) << error.toStdString();
      machines << MachineEntry{QStringLiteral("m%1").arg(i + 1), QStringLiteral("COM%1").arg(5 + i), i + 1};
    }
    job.command = TransferCommands::ReadAll;
    job.outDir = root.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(job.outDir));
    job.texts = &i18n::TextsFor(1);
    ASSERT_TRUE(ReadParamFile(kThreeRowSet, &job.file));
  }

  std::vector<std::unique_ptr<SimControl>> controls;
  QList<MachineEntry> machines;
  FleetJob job;
};

// Machines write their snapshots at once: none is pruned meanwhile, and at the run's end the
// oldest others go, never one of the run's own.
TEST_F(FleetHistory, AFullSnapshotFolderLosesItsOldestOnlyAtTheRunsEnd) {
  ASSERT_NO_FATAL_FAILURE(SetUpHall());
  const QString folder = root.path() + "/snapshots";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
  for (int i = 0; i < 200; ++i) {
    QFile file(QStringLiteral("%1/%2_old_BENCH_V1.par").arg(folder, first.addSecs(60 * i).toString("yyyy-MM-dd_HH-mm-ss.zzz")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(first.addSecs(60 * i), QFileDevice::FileModificationTime));
  }
  FleetProgress progress([](const QByteArray&) {}, {"m1", "m2", "m3"}, false);
  ServiceLog log;
  FleetRun run(machines, job, 0, progress, log);
  const QList<MachineResult> results = run.Run();
  for (const MachineResult& r : results) {
    EXPECT_EQ(r.end, MachineResult::End::Done) << r.machine.name.toStdString() << ": " << r.detail.toStdString();
    EXPECT_TRUE(QFile::exists(r.snapshot)) << r.machine.name.toStdString() << ": " << r.snapshot.toStdString();
  }
  const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left.size(), 200);
  EXPECT_EQ(left.first().toStdString(), "2020-01-01_08-03-00.000_old_BENCH_V1.par");
  EXPECT_EQ(left.filter("_m").size(), 3);
}

TEST_F(FleetHistory, MachinesEndingTogetherAreCommittedTogether) {
  ASSERT_NO_FATAL_FAILURE(SetUpHall());
  job.keepHistory = true;
  job.onHistoryFailure = [this](const QString& message) { failures << message; };
  // The history's queue waits until every machine has ended: their points then wait together.
  WriteQueue historyWrites;
  std::promise<void> gate;
  historyWrites.Post([ended = gate.get_future().share()] { ended.wait_for(std::chrono::seconds(60)); });
  job.historyWrites = &historyWrites;
  int linesShown = 0;
  FleetProgress progress(
      [&](const QByteArray& bytes) {
        linesShown += int(bytes.count('\n'));
        if (linesShown == 3) gate.set_value();
      },
      {"m1", "m2", "m3"}, false);
  ServiceLog log;
  FleetRun run(machines, job, 0, progress, log);
  const QList<MachineResult> results = run.Run();
  for (const MachineResult& r : results)
    EXPECT_EQ(r.end, MachineResult::End::Done) << r.machine.name.toStdString() << ": " << r.detail.toStdString();
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

  const QString folder = root.path() + "/history";
  // In the order the machines ended, which is theirs to choose: one commit each, each on the
  // one before.
  QStringList subjects = git.Git(folder, {"log", "--format=%s"}).out.split('\n', Qt::SkipEmptyParts);
  subjects.sort();
  EXPECT_EQ(subjects, QStringList({"read-all m1: 3 rows changed", "read-all m2: 3 rows changed",
                                   "read-all m3: 3 rows changed"}));
  EXPECT_EQ(git.Git(folder, {"rev-list", "--count", "--max-parents=0", "HEAD"}).out, "1\n");
  EXPECT_EQ(git.Git(folder, {"rev-list", "--count", "--merges", "HEAD"}).out, "0\n");
  const char* const held[] = {"011", "022", "033"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(git.Git(folder, {"show", QStringLiteral("HEAD:m%1.par").arg(i + 1)}).out.toStdString(),
              std::string("AB 000 FUNKTION 0;  255;    0;  007\r\n"
                          "AB 001 FUNKTION 1;  255;    0;  ") +
                  held[i] +
                  "\r\n"
                  "AB 002 FUNKTION 2;  255;    0;  021\r\n"
                  "BENCH V1\r\n#\r\n\r\n\r\n\r\n#end\r\n%\r\n%end\r\n");
  // One pack of three blobs, trees and commits and the attributes; nothing loose; the branch
  // moved once.
  EXPECT_EQ(ObjectPlaces(folder).toStdString(), "count: 0 in-pack: 10 packs: 1");
  EXPECT_TRUE(git.Git(folder, {"reflog", "--format=%gs", "main"}).out.startsWith("commit: 3 points, the last read-all m"));
  EXPECT_EQ(git.Git(folder, {"reflog", "main"}).out.count('\n'), 1);
  EXPECT_EQ(git.Git(folder, {"fsck", "--strict", "--no-dangling"}).exit, 0);
}

}  // namespace
