// A fleet run holds a machine's set, engine and port only while the machine runs: one not yet
// begun, or ended, keeps only what the summary needs.
#include <gtest/gtest.h>

#include "fleet/FleetRun.h"
#include "i18n/Texts.h"
#include "link/ExitStatus.h"
#include "link/ServiceLog.h"
#include "params/ParamFile.h"
#include "fleet/ThreeRowSet.h"
#include "support/TestSupport.h"

namespace {

// Three machines on COM ports the data root does not link: each ends in a port error.
struct Hall {
  ScopedDataRoot root;
  QList<MachineEntry> machines{{"m1", "COM5", 1}, {"m2", "COM6", 2}, {"m3", "COM7", 3}};
  FleetJob job;
  ServiceLog log;
  QByteArray shown;
  QList<int> heldAtEachLine;  // machines held whenever a line was shown
  FleetRun* run = nullptr;
  FleetProgress progress{[this](const QByteArray& bytes) {
                           shown += bytes;
                           if (run) heldAtEachLine << run->MachinesHeld();
                         },
                         {"m1", "m2", "m3"}, false};
  Hall() {
    job.command = TransferCommands::ReadAll;
    job.outDir = root.path() + "/out";
    job.texts = &i18n::TextsFor(1);
    EXPECT_TRUE(ReadParamFile(kThreeRowSet, &job.file));
  }
};

TEST(FleetRun, HoldsAMachineOnlyWhileItRuns) {
  Hall hall;
  FleetRun run(hall.machines, hall.job, 1, hall.progress, hall.log);
  hall.run = &run;
  EXPECT_EQ(run.MachinesHeld(), 0);
  const QList<MachineResult> results = run.Run();
  ASSERT_EQ(results.size(), 3);
  for (const MachineResult& r : results) EXPECT_EQ(r.end, MachineResult::End::PortError) << r.machine.name.toStdString();
  // Each line is shown as its machine ends; the one before has been let go by then.
  EXPECT_EQ(hall.heldAtEachLine, (QList<int>{1, 1, 1}));
  EXPECT_EQ(run.MachinesHeld(), 0);
}

TEST(FleetRun, MachinesStoppedBeforeTheirTurnNeverHoldOne) {
  Hall hall;
  FleetRun run(hall.machines, hall.job, 1, hall.progress, hall.log);
  hall.run = &run;
  run.Stop();
  const QList<MachineResult> results = run.Run();
  ASSERT_EQ(results.size(), 3);
  for (const MachineResult& r : results) {
    EXPECT_EQ(r.end, MachineResult::End::NotStarted);
    EXPECT_EQ(r.status, ExitInterrupted);
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.doneWhat, "read");
  }
  EXPECT_EQ(results[1].machine.device, "COM6");
  EXPECT_EQ(hall.shown.toStdString(),
            "m1  dialect ?  0/3  not started\n"
            "m2  dialect ?  0/3  not started\n"
            "m3  dialect ?  0/3  not started\n");
  EXPECT_EQ(hall.heldAtEachLine, (QList<int>{0, 0, 0}));
}

}  // namespace
