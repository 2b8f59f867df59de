// parlix-cli history approve and history drift against parlix-sim: approved sets kept in the
// history as approved/NAME.par, and each machine's rows that differ from its set, read from
// the history alone.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProgramFixture.h"
#include "link/ResultLines.h"

namespace {

// Each test starts from a history that holds three points, one read-all each of M1, M2 and M3 from
// the one simulated control on COM1, and no approved set; the commit counts checked below (3, and
// 4 after two approvals) rest on that.
class CliDrift : public CliProgram {
 protected:
  void SetUp() override {
    CliProgram::SetUp();
    UseGit();
    // A skipped test stops here, before any control is started or any history written.
    if (IsSkipped()) return;
    StartSim(1, SmallSet(), {"--pace"});
    out = root.path() + "/out.par";
    // Each of the three reads of the same control leaves one point in the history, named by
    // --machine.
    for (const char* m : {"M1", "M2", "M3"}) ASSERT_EQ(Cli({"--machine", m, "read-all", file, out}).exit, 0);
  }
  // Where every read-all stores its copy; each read overwrites it, and only the history keeps the
  // machines apart.
  QString out;
};

TEST_F(CliDrift, ApprovedSetsAndTheRowsThatDriftFromThem) {
  const CliResult approve = Cli({"history", "approve", "M1", file, "-m", "after the visit"});
  ASSERT_EQ(approve.exit, 0) << approve.err.toStdString();
  EXPECT_TRUE(approve.out.startsWith("M1: " + file + " approved (")) << approve.out.toStdString();
  // A commit of its own that git shows, holding the file byte for byte, and no point of M1.
  EXPECT_EQ(Git({"show", "HEAD:approved/M1.par"}).out.toUtf8(), SmallSet());
  EXPECT_TRUE(Git({"log", "-1", "--format=%B"}).out.contains("after the visit"));
  // The approval adds no point of M1: its history still lists only the read from SetUp, one line.
  EXPECT_EQ(Cli({"history", "M1"}).out.count('\n'), 1);

  // Drift without a name covers every machine: M1 is identical to its approval, so the exit status
  // is 0, and a machine with nothing approved does not raise it.
  CliResult drift = Cli({"history", "drift"});
  EXPECT_EQ(drift.exit, 0) << drift.err.toStdString();
  EXPECT_EQ(drift.out, "M1: identical\nM2: no approved set\nM3: no approved set\n");

  // The control's 102 changes; a read brings it into M1's history: M1 drifted by one row.
  ASSERT_TRUE(PutFile(root.path() + "/changed.par", SmallSet("  199")));
  // Row 102 goes from 250, as approved, to 199 on the control; drift reads the history alone, so
  // it only sees the change after the read-all on the next line.
  ASSERT_EQ(Cli({"write", "102", root.path() + "/changed.par"}).exit, 0);
  ASSERT_EQ(Cli({"--machine", "M1", "read-all", file, out}).exit, 0);
  drift = Cli({"history", "drift", "M1"});
  // Exit 1 marks drift that was found, apart from 0 for none and 3 for a history that cannot be
  // read.
  EXPECT_EQ(drift.exit, 1);
  EXPECT_EQ(drift.out, "M1: 1 row differs from its approved set\n" + DifferenceLine("102", "  250", "  199") + "\n");

  const CliResult json = Cli({"--json", "history", "drift"});
  EXPECT_EQ(json.exit, 1);
  // In JSON the values are trimmed (the stored "  250" becomes "250"), and M1 stays first, as in
  // the text output.
  const QJsonArray machines = QJsonDocument::fromJson(json.out.toUtf8()).object()["machines"].toArray();
  ASSERT_EQ(machines.size(), 3) << json.out.toStdString();
  EXPECT_EQ(machines[0].toObject()["state"].toString(), "drifted");
  EXPECT_EQ(machines[0].toObject()["rows"].toArray()[0].toObject(),
            (QJsonObject{{"num", "102"}, {"approved", "250"}, {"machine", "199"}}));
  EXPECT_EQ(machines[1].toObject()["state"].toString(), "no approved set");
}

TEST_F(CliDrift, ApprovedForEveryMachineOfAMachinesFile) {
  const QString machines = root.path() + "/hall.machines";
  // Both devices are loopback ports that nobody serves; approving takes only the machine names
  // from the file, so it succeeds without reaching them.
  ASSERT_TRUE(PutFile(machines, "M2 socket://127.0.0.1:1\nM3 socket://127.0.0.1:2\n"));
  const CliResult approve = Cli({"history", "approve", "--machines", machines, file});
  ASSERT_EQ(approve.exit, 0) << approve.err.toStdString();
  EXPECT_EQ(Git({"ls-tree", "--name-only", "HEAD", "approved/"}).out, "approved/M2.par\napproved/M3.par\n");
  // The 3 reads from SetUp plus a single commit for both approvals gives 4.
  EXPECT_EQ(Git({"rev-list", "--count", "HEAD"}).out, "4\n");
  EXPECT_EQ(Cli({"history", "drift"}).out, "M1: no approved set\nM2: identical\nM3: identical\n");
}

TEST_F(CliDrift, NothingIsApprovedFromAFileThatIsNoParameterFile) {
  ASSERT_TRUE(PutFile(root.path() + "/bad.par", "no parameter file\r\n"));
  const CliResult r = Cli({"history", "approve", "M1", root.path() + "/bad.par"});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.contains("nothing approved")) << r.err.toStdString();
  // Still the 3 commits of SetUp: a refused approval commits nothing.
  EXPECT_EQ(Git({"rev-list", "--count", "HEAD"}).out, "3\n");
}

TEST_F(CliDrift, AHistoryThatCannotBeReadIsExitThree) {
  // A machine name that the history never saw is exit 3.
  EXPECT_EQ(Cli({"history", "drift", "M9"}).exit, 3);
  // With HEAD removed the history can no longer be read as a whole, so drift over all machines
  // fails and says why.
  ASSERT_TRUE(QFile::remove(root.path() + "/history/.git/HEAD"));
  const CliResult r = Cli({"history", "drift"});
  EXPECT_EQ(r.exit, 3);
  EXPECT_FALSE(r.err.isEmpty());
}

// An approved set that cannot be read is named as damage (exit 3), never taken for none.
TEST_F(CliDrift, AnApprovedSetThatCannotBeReadIsDamageNotNone) {
  const QString approved = root.path() + "/approved.par";
  ASSERT_TRUE(PutFile(approved, SmallSet("  251")));
  ASSERT_EQ(Cli({"history", "approve", "M1", approved}).exit, 0);
  // The blob id of M1's approved set, which the damage targets and which the error message must
  // name.
  const QString id = Git({"rev-parse", "HEAD:approved/M1.par"}).out.trimmed();
  DamageObject(id);
  // If DamageObject failed fatally, the blob is intact and the checks below would prove nothing.
  if (HasFatalFailure()) return;
  const CliResult r = Cli({"history", "drift"});
  EXPECT_EQ(r.exit, 3) << r.err.toStdString();
  // The other machines are still reported on standard output; M1 appears only in the error text.
  EXPECT_EQ(r.out, "M2: no approved set\nM3: no approved set\n");
  EXPECT_TRUE(r.err.startsWith("parlix-cli: history: M1: the history ") && r.err.contains(" is damaged: ") &&
              r.err.contains("approved/M1.par (blob " + id + ") cannot be read"))
      << r.err.toStdString();
  const CliResult json = Cli({"--json", "history", "drift", "M1"});
  EXPECT_EQ(json.exit, 3);
  EXPECT_TRUE(json.out.contains("\"state\": \"unreadable\"")) << json.out.toStdString();
}

}  // namespace
