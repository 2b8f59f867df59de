// What a refusal or a stop by the control must hold back, seen from outside: the exit status,
// the words of the run and what the control took. Each row is a guard a technician relies on:
// a machine that refused a row is not "done", nothing is written without a whole backup, and
// nothing goes to a control after it stopped the transfer (programming mode, error 4).
#include <gtest/gtest.h>

#include "CliFleetFixture.h"
#include "support/TestRows.h"

namespace {

struct GuardRow : NamedRow {
  QStringList sim;      // the control's options besides --dialect 2 --trace; it holds 102 = 240
  bool fleet;           // run as a fleet of one machine "m", else on the machine alone
  QStringList command;  // FILE follows the first word
  int exit;
  QStringList stored;   // what the control took as stored, in order
  QStringList out;      // standard output, line by line
  int frames = -1;      // the frames the control received, when it matters
};

class CliGuards : public CliFleet, public testing::WithParamInterface<GuardRow> {};

TEST_P(CliGuards, HoldBackWhatTheControlRefusedOrStopped) {
  const GuardRow& c = GetParam();
  const int control = StartControl(1, SmallSet("  240"), QStringList{"--dialect", "2", "--trace"} + c.sim);
  QStringList args = c.fleet ? QStringList{"fleet", Machines({"m COM1"})} : QStringList{"--device", DeviceOf(control)};
  args << c.command.first() << file << c.command.mid(1);
  const CliResult r = Cli(args);
  EXPECT_EQ(r.exit, c.exit) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Taken(control, "stored"), c.stored);
  if (c.frames >= 0) EXPECT_EQ(WholeTrace(control).count(" RX "), c.frames) << WholeTrace(control).toStdString();
  EXPECT_EQ(r.out.toStdString(), (c.out.join('\n') + '\n').toStdString());
}

const QStringList kAll{"100=25", "101=7", "102=250", "103=0", "104=2500"};

const QStringList kHeading{"MACHINE  DEVICE  DIALECT  OUTCOME"};
const QString kStopped = QString::fromUtf8("STEUERUNG IST IM PROGRAMMIER MODUS!");
const QString kTransferError = QString::fromUtf8(" ÜBERTRAGUNGSFEHLER");
const QString kDifference102 = "102..........................  250..................  240";

INSTANTIATE_TEST_SUITE_P(
    , CliGuards,
    testing::Values(
        GuardRow{{"FleetWriteAllWithARefusedRow"}, {"--refuse", "103:3"}, true, {"write-all"}, 1,
                 {"100=25", "101=7", "102=250", "104=2500"},
                 kHeading + QStringList{"m        COM1    2        1 refused",
                                        "         103  refused: PARAMETERWERT ZU GROSS",
                                        "1 machine: 1 with differences or refusals"}},
        GuardRow{{"FleetBackupNotWhole"}, {"--refuse", "103:3"}, true, {"write-all", "--backup"}, 1, {},
                 kHeading + QStringList{"m        COM1    2        1 refused",
                                        "         103  refused: PARAMETERWERT ZU GROSS",
                                        "         the control did not give every value; nothing written",
                                        "1 machine: 1 with differences or refusals"}},
        // The read that confirms the dialect is stopped: after it and the read in dialect 0
        // before it, nothing goes out (no write, and the stop is not asked again).
        GuardRow{{"FleetStopInTheConfirmingRead"}, {"--refuse", "100:4"}, true, {"write-all"}, 4, {},
                 kHeading + QStringList{"m        COM1    2        stopped by the control", "         " + kStopped,
                                        "1 machine: 1 stopped by the control"},
                 2},
        GuardRow{{"FleetStopInAWrite"}, {"--refuse", "102:4"}, true, {"write-all"}, 4, {"100=25", "101=7"},
                 kHeading + QStringList{"m        COM1    2        stopped by the control", "         " + kStopped,
                                        "1 machine: 1 stopped by the control"}},
        GuardRow{{"FleetCleanWrite"}, {}, true, {"write-all", "--backup"}, 0, kAll,
                 kHeading + QStringList{"m        COM1    2        done", "1 machine: 1 done"}},
        GuardRow{{"StopInTheConfirmingRead"}, {"--refuse", "100:4"}, false, {"write-all"}, 4, {},
                 {kStopped, kTransferError}, 2},
        GuardRow{{"ApplyAfterAStopInTheCompare"}, {"--refuse", "103:4"}, false, {"apply"}, 4, {},
                 {kDifference102, kStopped, kTransferError}},
        GuardRow{{"ApplyBackupAfterAStopInTheCompare"}, {"--refuse", "103:4"}, false, {"apply", "--backup"}, 4, {},
                 {kDifference102, kStopped, kTransferError}},
        // It takes the write and keeps its old value: the read-back finds 102 still different.
        GuardRow{{"ApplyToAControlThatKeepsItsValue"}, {"--ignore-writes", "102"}, false, {"apply"}, 1, {},
                 {kDifference102, " PARAMETER       PC           STEUERUNG", " PC + STEUERUNG NICHT IDENTISCH!",
                  kDifference102, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}},
        GuardRow{{"ApplyWritesTheDifference"}, {}, false, {"apply"}, 0, {"102=250"},
                 {kDifference102, " PARAMETER       PC           STEUERUNG",
                  " PC + STEUERUNG NICHT IDENTISCH!", QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET")}}),
    RowName());

}  // namespace
