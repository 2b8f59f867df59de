// Snapshots of the control: the file they are, their names, and how many are kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <thread>

#include "EngineRig.h"
#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "link/TransferEngine.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "support/Golden.h"
#include "support/ParamFixtures.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

namespace {

// In the form the program stores, so that a snapshot of the same values is the same bytes.
QByteArray Set(const QByteArray& v101, const QByteArray& v102, const QByteArray& v104) {
  return Crlf({"AB .   GRUPPE;     ;     ;", "AB 101 WERT A;  255;    0;" + v101,
               "AB 102 WERT B;  255;    0;" + v102, "AB 103 SCHALTER;   ON;  OFF;   ON",
               "AB 104 WERT D; 9999;    0;" + v104, "QM52 V1.0", "#", "", "KOMMENTAR 101", "", "",
               "", "#end", "%", "MEMO 1", "MEMO 2", "%end"});
}

void Load(ParameterSet& set, const QByteArray& bytes) {
  ParamFile file;
  ASSERT_TRUE(ReadParamFile(bytes, &file));
  set.TakeOver(file);
}

// The control's values of every parameter row of Set(): 101, 102, 103, 104 in rows 2 to 5.
QList<RowOutcome> CompleteRead(const ParameterSet& set) {
  return {OutcomeOf(set, RowOutcome::Kind::Read, 2, "    7"), OutcomeOf(set, RowOutcome::Kind::Same, 3, "  250"),
          OutcomeOf(set, RowOutcome::Kind::Read, 4, "   ON"), OutcomeOf(set, RowOutcome::Kind::Different, 5, " 2500")};
}

TEST(Snapshots, AreTheSetWithTheValuesTheControlGave) {
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QList<RowOutcome> outcomes = {
      OutcomeOf(set, RowOutcome::Kind::Different, 2, "    8"),  // a compare's
      OutcomeOf(set, RowOutcome::Kind::Same, 3, "  250"),
      OutcomeOf(set, RowOutcome::Kind::Refused, 4, {}),         // no value: the set's stays
      OutcomeOf(set, RowOutcome::Kind::Read, 5, " 2400"),       // a read-all's
  };
  // 101 and 104 as the control gave them, 102 and 103 as the set holds them.
  EXPECT_TRUE(MatchesGolden("link/golden/snapshot.par", SnapshotBytes(set, outcomes, "QM52 V1.0", {"MEMO 1", "MEMO 2"})));
}

struct SwitchCase : NamedRow {
  uint16_t held;  // by the control, for 101 (0..255) and 103 (OFF .. ON)
  QByteArray v101, v103;
};

const SwitchCase kSwitchCases[] = {
    {"off", 0, "    0", "  OFF"},
    {"on", 1, "    1", "   ON"},
    {"neither", 2, "    2", "    2"},
};

// Dialect 2 gives a switch as 0 or 1, which the row's limits would refuse to write back:
// the read, and so the snapshot, holds its switch text.
class SnapshotsKeepSwitchRows : public testing::TestWithParam<SwitchCase> {};

TEST_P(SnapshotsKeepSwitchRows, AsSwitchTexts) {
  const SwitchCase& c = GetParam();
  EngineRig rig;
  Load(rig.set, Set("    7", "  250", " 2500"));
  SimBehaviour b;
  b.dialect = 2;
  SimResponder control(b);
  for (const char* num : {"101", "102", "103", "104"}) control.setValue(num, c.held);
  rig.Start(TransferCommands::ReadAll, 1, "DA220");
  rig.Converse(AnsweredBy(control));
  ASSERT_EQ(rig.engine.State().Result, CommandResult::Done);
  // 102 and 104 hold the same number as 101, as a number.
  QByteArray expected = Set(c.v101, c.v101, c.v101);
  expected.replace("SCHALTER;   ON;  OFF;   ON", "SCHALTER;   ON;  OFF;" + c.v103);
  EXPECT_EQ(SnapshotBytes(rig.set, rig.engine.State().Outcomes, "QM52 V1.0", {"MEMO 1", "MEMO 2"}).toStdString(),
            expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(, SnapshotsKeepSwitchRows, testing::ValuesIn(kSwitchCases), RowName());

TEST(Snapshots, AreNamedByDateTimeMachineAndControlLine) {
  const QDateTime when(QDate(2024, 5, 1), QTime(14, 3, 22, 7));
  const struct {
    QByteArray control;
    QString machine;
    const char* name;
    bool backup = false;
  } cases[] = {
      {"QM52 V1.0", {}, "2024-05-01_14-03-22.007_QM52_V1.0.par"},
      {"  DA220 / V2.1 ", {}, "2024-05-01_14-03-22.007_DA220_V2.1.par"},
      {"../../etc", {}, "2024-05-01_14-03-22.007_etc.par"},
      {"\x9a\x15", {}, "2024-05-01_14-03-22.007_control.par"},  // "Ü§" in code page 850
      {"", {}, "2024-05-01_14-03-22.007_control.par"},
      {"QM52 V1.0", "press_02.b-1", "2024-05-01_14-03-22.007_press_02.b-1_QM52_V1.0.par"},
      // Any name the machines file takes: what a snapshot's name cannot hold becomes "_".
      {"QM52 V1.0", QStringLiteral("Presse-\u00c4(2)"), "2024-05-01_14-03-22.007_Presse-__2__QM52_V1.0.par"},
      {"QM52 V1.0", "press-02", "2024-05-01_14-03-22.007-backup_press-02_QM52_V1.0.par", true},
      {"QM52 V1.0", {}, "2024-05-01_14-03-22.007-backup_QM52_V1.0.par", true},
  };
  const QTemporaryDir folder;
  for (const auto& c : cases) {
    const QString name = SnapshotFileName(when, c.control, c.machine, c.backup);
    EXPECT_EQ(name, QString(c.name)) << c.control.data();
    // Found again among the snapshots, so that it is pruned in its turn.
    ASSERT_TRUE(PutFile(folder.path() + '/' + name, "x"));
    EXPECT_TRUE(SnapshotFiles(folder.path()).contains(name)) << name.toStdString();
  }
}

TEST(Snapshots, OnlyAReadOfEveryRowLeavesOne) {
  EXPECT_TRUE(SnapshotWanted(TransferCommands::ReadAll, CommandResult::Done));
  EXPECT_TRUE(SnapshotWanted(TransferCommands::Compare, CommandResult::Identical));
  EXPECT_TRUE(SnapshotWanted(TransferCommands::Compare, CommandResult::NotIdentical));
  // A compare with refused rows ends Done.
  EXPECT_TRUE(SnapshotWanted(TransferCommands::Compare, CommandResult::Done));
  for (CommandResult cut : {CommandResult::NoAnswer, CommandResult::PortError, CommandResult::Stopped,
                            CommandResult::StoppedByControl, CommandResult::NothingToDo})
    EXPECT_FALSE(SnapshotWanted(TransferCommands::ReadAll, cut)) << int(cut);
  for (TransferCommands other : {TransferCommands::ReadOne, TransferCommands::WriteAll, TransferCommands::WriteOne,
                                 TransferCommands::WriteMarked, TransferCommands::TakeMarked})
    EXPECT_FALSE(SnapshotWanted(other, CommandResult::Done)) << int(other);
}

// The file's time, secondsAgo before now.
void SetAge(const QString& path, qint64 secondsAgo) {
  const timespec now{::time(nullptr) - secondsAgo, 0};
  const timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct PruneCase : NamedRow {
  QStringList old;  // names, oldest file first
  QList<int> kept;  // indexes into old that stay beside the new one
};

const PruneCase kPruneCases[] = {
    {"names in order", {"2020-01-01_00-00-00.000_A.par", "2020-01-01_00-00-00.001_A.par",
                        "2021-06-30_23-59-59.999_B.par", "2022-01-01_08-00-00.000_A.par"}, {2, 3}},
    // Made while the clock was ahead: their names sort after the new one.
    {"clock set back since", {"2020-01-01_00-00-00.000_A.par", "2090-01-01_00-00-00.000_A.par",
                              "2090-01-01_00-00-00.001_A.par", "2090-06-30_00-00-00.000_A.par"}, {2, 3}},
    {"names out of order", {"2022-01-01_08-00-00.000_A.par", "2020-01-01_00-00-00.000_A.par",
                            "2021-06-30_23-59-59.999_B.par", "2020-01-01_00-00-00.001_A.par"}, {2, 3}},
};

// The oldest go, by the time the system gave each file, not by the names: a clock set back
// or a data root from another time zone makes names that sort wrongly. The one just made
// always stays.
class SnapshotsPruned : public testing::TestWithParam<PruneCase> {};

TEST_P(SnapshotsPruned, TheOldestBeyondTheCountAreRemoved) {
  const PruneCase& c = GetParam();
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QString folder = SnapshotFolder();
  ASSERT_EQ(folder, root.path() + "/snapshots");
  for (int i = 0; i < c.old.size(); ++i) {
    ASSERT_TRUE(PutFile(folder + "/" + c.old[i], "x"));
    SetAge(folder + "/" + c.old[i], 1000 - i);
  }
  ASSERT_TRUE(PutFile(folder + "/mine.par", "a file of the user's"));

  QString path, reason;
  ASSERT_TRUE(KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &path, &reason, {}, 3)) << reason.toStdString();
  EXPECT_TRUE(path.startsWith(folder + "/")) << path.toStdString();
  QStringList expected;
  for (int i : c.kept) expected << c.old[i];
  expected << path.section('/', -1);
  EXPECT_EQ(SnapshotFiles(folder), expected);
  EXPECT_TRUE(QFile::exists(folder + "/mine.par"));
  EXPECT_EQ(FileBytes(path), Set("    7", "  250", " 2500").replace("MEMO 1\r\nMEMO 2\r\n", ""));
}

INSTANTIATE_TEST_SUITE_P(, SnapshotsPruned, testing::ValuesIn(kPruneCases), RowName());

// The snapshot just made is never pruned, even when its name and its time are the oldest
// (the clock was set back a year): --backup then still names a file that exists.
TEST(Snapshots, TheOneJustMadeStaysWhateverItsAge) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QString folder = SnapshotFolder();
  const QStringList newer = {"2099-01-01_00-00-00.000_A.par", "2099-01-01_00-00-00.001_A.par"};
  for (const QString& name : newer) {
    ASSERT_TRUE(PutFile(folder + "/" + name, "x"));
    SetAge(folder + "/" + name, -365 * 24 * 3600);  // a year ahead of the clock now
  }
  QString path, reason;
  ASSERT_TRUE(KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &path, &reason, {}, 2)) << reason.toStdString();
  EXPECT_TRUE(QFile::exists(path));
  // Made before the clock went back, the two are older than it.
  EXPECT_EQ(SnapshotFiles(folder), (QStringList{newer[1], path.section('/', -1)}));
}

// The snapshots a run named (its backup) stay while it runs, however many others come.
TEST(Snapshots, ThoseARunSparesStay) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QString folder = SnapshotFolder();
  QString backup, later, reason;
  ASSERT_TRUE(KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &backup, &reason, {}, 2)) << reason.toStdString();
  SetAge(backup, 30);
  // Other runs' snapshots since, each newer than the backup.
  const QStringList others = {"2030-01-01_00-00-00.000_B.par", "2030-01-01_00-00-00.001_B.par"};
  for (int i = 0; i < others.size(); ++i) {
    ASSERT_TRUE(PutFile(folder + "/" + others[i], "x"));
    SetAge(folder + "/" + others[i], 20 - i);
  }
  ASSERT_TRUE(KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &later, &reason, {}, 2, {}, {backup}))
      << reason.toStdString();
  EXPECT_EQ(SnapshotFiles(folder), (QStringList{backup.section('/', -1), later.section('/', -1)}));
}

struct BackupPruneCase : NamedRow {
  QStringList files;  // oldest first
  int kept;
  QStringList left;   // oldest first
};

// A fleet of three machines after write-all --backup --verify (a backup, then a verify of
// each), and what came before and after.
const QStringList kFleetRun = {
    "2025-03-01_08-00-00.000-backup_m1_QM52_V1.0.par", "2025-03-01_08-00-00.001-backup_m2_QM52_V1.0.par",
    "2025-03-01_08-00-00.002-backup_m3_QM52_V1.0.par", "2025-03-01_08-00-10.000_m1_QM52_V1.0.par",
    "2025-03-01_08-00-10.001_m2_QM52_V1.0.par",        "2025-03-01_08-00-10.002_m3_QM52_V1.0.par"};

const BackupPruneCase kBackupPruneCases[] = {
    // The verify snapshots go before any backup, although the backups are older.
    {"fleet backups outlast the verifies", kFleetRun, 3, kFleetRun.mid(0, 3)},
    {"room for some verifies", kFleetRun, 4, kFleetRun.mid(0, 3) + kFleetRun.mid(5)},
    // A second backup of m1 replaces the first as the one that stays.
    {"only the newest backup of a machine",
     {"2025-03-01_08-00-00.000-backup_m1_QM52_V1.0.par", "2025-03-02_08-00-00.000-backup_m1_QM52_V1.0.par",
      "2025-03-02_08-00-10.000_m1_QM52_V1.0.par"},
     1,
     {"2025-03-02_08-00-00.000-backup_m1_QM52_V1.0.par"}},
    // Without a machine and on another control line: each is a backup of its own.
    {"each control line and the unnamed machine",
     {"2025-03-01_08-00-00.000-backup_QM52_V1.0.par", "2025-03-01_08-00-00.001-backup_m1_DA220.par",
      "2025-03-01_08-00-00.002-backup_m1_QM52_V1.0.par", "2025-03-01_08-00-00.003_QM52_V1.0.par"},
     1,
     {"2025-03-01_08-00-00.000-backup_QM52_V1.0.par", "2025-03-01_08-00-00.001-backup_m1_DA220.par",
      "2025-03-01_08-00-00.002-backup_m1_QM52_V1.0.par"}},
    // Names from before backups were marked are pruned as they always were.
    {"unmarked names oldest first",
     {"2025-03-01_08-00-00.000_m1_QM52_V1.0.par", "2025-03-01_08-00-00.001-backup_m1_QM52_V1.0.par",
      "2025-03-01_08-00-00.002_m2_QM52_V1.0.par", "2025-03-01_08-00-00.003_m1_QM52_V1.0.par"},
     2,
     {"2025-03-01_08-00-00.001-backup_m1_QM52_V1.0.par", "2025-03-01_08-00-00.003_m1_QM52_V1.0.par"}},
    {"nothing beyond the count", kFleetRun, 6, kFleetRun},
};

class SnapshotsPrunedWithBackups : public testing::TestWithParam<BackupPruneCase> {};

TEST_P(SnapshotsPrunedWithBackups, KeepEachMachinesNewestBackup) {
  const BackupPruneCase& c = GetParam();
  const QTemporaryDir folder;
  for (int i = 0; i < c.files.size(); ++i) {
    ASSERT_TRUE(PutFile(folder.path() + "/" + c.files[i], "x"));
    SetAge(folder.path() + "/" + c.files[i], 1000 - i);
  }
  PruneSnapshots(folder.path(), c.kept);
  EXPECT_EQ(SnapshotFiles(folder.path()), c.left);
}

INSTANTIATE_TEST_SUITE_P(, SnapshotsPrunedWithBackups, testing::ValuesIn(kBackupPruneCases), RowName());

// Two runs that end in the same millisecond on the same control type: two files, neither
// replacing the other; the later takes the next free name.
TEST(Snapshots, TwoAtTheSameMomentKeepBoth) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QString folder = SnapshotFolder();
  const QDateTime when(QDate(2024, 5, 1), QTime(14, 3, 22, 7));
  const QString first = SnapshotFileName(when, "QM52 V1.0");
  ASSERT_TRUE(PutFile(folder + "/" + first, "machine 1"));
  QString path, reason;
  ASSERT_TRUE(KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &path, &reason, {}, 200, when)) << reason.toStdString();
  EXPECT_EQ(path, folder + "/2024-05-01_14-03-22.008_QM52_V1.0.par");
  EXPECT_EQ(FileBytes(folder + "/" + first), "machine 1");
  EXPECT_EQ(FileBytes(path), Set("    7", "  250", " 2500").replace("MEMO 1\r\nMEMO 2\r\n", ""));
}

// Many at once from two threads, all named for the same millisecond: every one is kept.
TEST(Snapshots, RunsAtOnceNeverLoseOne) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QDateTime when(QDate(2024, 5, 1), QTime(14, 3, 22, 7));
  QStringList made[2];
  auto run = [&](int side) {
    for (int i = 0; i < 60; ++i) {
      QString path, reason;
      if (KeepSnapshot(set, CompleteRead(set), "QM52 V1.0", {}, &path, &reason, {}, 1000, when)) made[side] << path;
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  EXPECT_EQ(made[0].size() + made[1].size(), 120);
  EXPECT_EQ(SnapshotFiles(SnapshotFolder()).size(), 120);
  for (const QString& path : made[1]) EXPECT_FALSE(made[0].contains(path)) << path.toStdString();
}

TEST(Snapshots, TheRecordNamesTheSnapshotOrWhyThereIsNone) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  TransferEngineState state;
  state.Outcomes = CompleteRead(set);
  ServiceRecord record;
  record.command = TransferCommands::ReadAll;
  record.result = CommandResult::Done;
  QString reason;
  ASSERT_TRUE(KeepSnapshotOf(record, state, set, "QM52 V1.0", {}, &reason));
  EXPECT_EQ(SnapshotFiles(SnapshotFolder()).size(), 1);
  EXPECT_EQ(record.snapshot, SnapshotFolder() + "/" + SnapshotFiles(SnapshotFolder()).first());
  EXPECT_TRUE(FormatServiceRecord(record).contains("\n  snapshot " + record.snapshot.toUtf8() + "\n"));

  ServiceRecord written;
  written.command = TransferCommands::WriteAll;
  written.result = CommandResult::Done;
  EXPECT_TRUE(KeepSnapshotOf(written, state, set, "QM52 V1.0", {}, &reason));
  EXPECT_TRUE(written.snapshot.isEmpty());
  EXPECT_FALSE(FormatServiceRecord(written).contains("snapshot"));

  // A row the control did not give: no snapshot, and the record names the row.
  for (const RowOutcome::Kind kind : {RowOutcome::Kind::Refused, RowOutcome::Kind::NotAnswered}) {
    TransferEngineState refused;
    refused.Outcomes = CompleteRead(set);
    refused.Outcomes[1] = OutcomeOf(set, kind, 3, {});
    ServiceRecord compare;
    compare.command = TransferCommands::Compare;
    compare.result = CommandResult::Done;
    EXPECT_TRUE(KeepSnapshotOf(compare, refused, set, "QM52 V1.0", {}, &reason));
    EXPECT_EQ(compare.snapshot, "not kept: the control gave no value for 102");
    EXPECT_EQ(SnapshotFiles(SnapshotFolder()).size(), 1);
  }

  // A folder that cannot be made: no snapshot, and the record says why.
  ASSERT_TRUE(QDir(SnapshotFolder()).removeRecursively());
  ASSERT_TRUE(PutFile(SnapshotFolder(), "a file where the folder belongs"));
  ServiceRecord blocked = record;
  EXPECT_FALSE(KeepSnapshotOf(blocked, state, set, "QM52 V1.0", {}, &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(blocked.snapshot, "not written: " + reason);
}

}  // namespace
