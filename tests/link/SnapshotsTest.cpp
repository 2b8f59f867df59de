// Snapshots of the control: the file they are, their names, and how many are kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "link/TransferEngine.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "support/Golden.h"
#include "support/ParamFixtures.h"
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

// Dialect 2 gives a switch as 0 or 1, which the row's limits would refuse to write back.
TEST(Snapshots, KeepSwitchRowsAsSwitchTexts) {
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const struct {
    int row;
    QByteArray received, kept;
  } cases[] = {
      {4, "    0", "  OFF"}, {4, "    1", "   ON"}, {4, "  OFF", "  OFF"}, {4, "    2", "    2"},
      {2, "    0", "    0"}, {2, "    1", "    1"},
  };
  for (const auto& c : cases) {
    QByteArray expected = Set("    7", "  250", " 2500");
    const QByteArray line = c.row == 4 ? "SCHALTER;   ON;  OFF;" : "WERT A;  255;    0;";
    expected.replace(line + (c.row == 4 ? QByteArray("   ON") : QByteArray("    7")), line + c.kept);
    EXPECT_EQ(SnapshotBytes(set, {OutcomeOf(set, RowOutcome::Kind::Read, c.row, c.received)}, "QM52 V1.0", {"MEMO 1", "MEMO 2"}),
              expected)
        << c.row << " " << c.received.data();
  }
}

TEST(Snapshots, AreNamedByDateTimeMachineAndControlLine) {
  const QDateTime when(QDate(2024, 5, 1), QTime(14, 3, 22, 7));
  const struct {
    QByteArray control;
    QString machine;
    const char* name;
  } cases[] = {
      {"QM52 V1.0", {}, "2024-05-01_14-03-22.007_QM52_V1.0.par"},
      {"  DA220 / V2.1 ", {}, "2024-05-01_14-03-22.007_DA220_V2.1.par"},
      {"../../etc", {}, "2024-05-01_14-03-22.007_etc.par"},
      {"\x9a\x15", {}, "2024-05-01_14-03-22.007_control.par"},  // "Ü§" in code page 850
      {"", {}, "2024-05-01_14-03-22.007_control.par"},
      {"QM52 V1.0", "press_02.b-1", "2024-05-01_14-03-22.007_press_02.b-1_QM52_V1.0.par"},
      // Any name the machines file takes: what a snapshot's name cannot hold becomes "_".
      {"QM52 V1.0", QStringLiteral("Presse-\u00c4(2)"), "2024-05-01_14-03-22.007_Presse-__2__QM52_V1.0.par"},
  };
  const QTemporaryDir folder;
  for (const auto& c : cases) {
    const QString name = SnapshotFileName(when, c.control, c.machine);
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

TEST(Snapshots, TheOldestBeyondTheCountAreRemoved) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  const QString folder = SnapshotFolder();
  ASSERT_EQ(folder, root.path() + "/snapshots");
  const QStringList old = {"2020-01-01_00-00-00.000_A.par", "2020-01-01_00-00-00.001_A.par",
                           "2021-06-30_23-59-59.999_B.par", "2022-01-01_08-00-00.000_A.par"};
  for (const QString& name : old) ASSERT_TRUE(PutFile(folder + "/" + name, "x"));
  ASSERT_TRUE(PutFile(folder + "/mine.par", "a file of the user's"));

  QString path, reason;
  ASSERT_TRUE(KeepSnapshot(set, {}, "QM52 V1.0", {}, &path, &reason, {}, 3)) << reason.toStdString();
  EXPECT_TRUE(path.startsWith(folder + "/")) << path.toStdString();
  const QString made = path.section('/', -1);
  EXPECT_EQ(SnapshotFiles(folder), (QStringList{old[2], old[3], made}));
  EXPECT_TRUE(QFile::exists(folder + "/mine.par"));
  EXPECT_EQ(FileBytes(path), Set("    7", "  250", " 2500").replace("MEMO 1\r\nMEMO 2\r\n", ""));
}

TEST(Snapshots, TheRecordNamesTheSnapshotOrWhyThereIsNone) {
  ScopedDataRoot root;
  ParameterSet set;
  Load(set, Set("    7", "  250", " 2500"));
  TransferEngineState state;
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

  // A folder that cannot be made: no snapshot, and the record says why.
  ASSERT_TRUE(QDir(SnapshotFolder()).removeRecursively());
  ASSERT_TRUE(PutFile(SnapshotFolder(), "a file where the folder belongs"));
  ServiceRecord blocked = record;
  EXPECT_FALSE(KeepSnapshotOf(blocked, state, set, "QM52 V1.0", {}, &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(blocked.snapshot, "not written: " + reason);
}

}  // namespace
