// The command line of a fleet run: what is accepted, and every usage error.
#include <gtest/gtest.h>

#include "cli/CliArguments.h"

namespace {

// One accepted fleet command line and what ParseCliArguments must make of it; the machines file
// and the set are hall.txt and set.par in every row, so the test body checks them rather than each
// row.
struct FleetArgs {
  const char* name;
  QStringList args;
  CliOptions::Command command;  // the command each machine runs
  QString out;
  // The machine names from every --only, split at commas, in the order they were given.
  QStringList only;
  // 0 when --jobs is not given.
  int jobs;
  bool verify, backup;
};

// Lets gtest print the row's name in failure messages instead of a byte dump.
void PrintTo(const FleetArgs& c, std::ostream* os) { *os << c.name; }

class FleetCommandLine : public ::testing::TestWithParam<FleetArgs> {};

TEST_P(FleetCommandLine, IsTakenApart) {
  const FleetArgs& c = GetParam();
  CliOptions o;
  QString error;
  ASSERT_TRUE(ParseCliArguments(c.args, &o, &error)) << error.toStdString();
  // Whatever command follows MACHINES, the top-level command is Fleet; the per-machine one is held
  // in fleetCommand.
  EXPECT_EQ(o.command, CliOptions::Fleet);
  EXPECT_EQ(o.machines, "hall.txt");
  EXPECT_EQ(o.fleetCommand, c.command);
  EXPECT_EQ(o.file, "set.par");
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.only, c.only);
  EXPECT_EQ(o.jobs, c.jobs);
  EXPECT_EQ(o.verify, c.verify);
  EXPECT_EQ(o.backup, c.backup);
}

// OnlyGivenTwice shows that --only may stand before MACHINES and that a second --only adds to the
// first rather than replacing it; WriteAllEverything shows that program-wide options such as
// --lang are still taken before fleet.
INSTANTIATE_TEST_SUITE_P(
    Accepted, FleetCommandLine,
    ::testing::Values(
        FleetArgs{"ReadAll", {"fleet", "hall.txt", "read-all", "set.par", "out"}, CliOptions::ReadAll, "out", {}, 0,
                  false, false},
        FleetArgs{"CompareOnlyTwo", {"--json", "fleet", "hall.txt", "compare", "set.par", "--only", "a,b"},
                  CliOptions::Compare, "", {"a", "b"}, 0, false, false},
        FleetArgs{"OnlyGivenTwice", {"fleet", "--only", "a", "hall.txt", "compare", "set.par", "--only", "c"},
                  CliOptions::Compare, "", {"a", "c"}, 0, false, false},
        FleetArgs{"WriteAllEverything",
                  {"--lang", "2", "fleet", "hall.txt", "write-all", "set.par", "--verify", "--backup", "--jobs", "4"},
                  CliOptions::WriteAll, "", {}, 4, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused command line and the exact error text it must produce.
struct FleetUsage {
  const char* name;
  QStringList args;
  QString error;
};

void PrintTo(const FleetUsage& c, std::ostream* os) { *os << c.name; }

class FleetUsageError : public ::testing::TestWithParam<FleetUsage> {};

TEST_P(FleetUsageError, SaysWhatIsWrong) {
  CliOptions o;
  QString error;
  // Only the message is checked, not what o holds after a refusal.
  EXPECT_FALSE(ParseCliArguments(GetParam().args, &o, &error));
  // Compared as std::string so that a mismatch prints both texts readably.
  EXPECT_EQ(error.toStdString(), GetParam().error.toStdString());
}

// Operands are counted after the per-machine command: read-all needs SET and an output folder (2),
// compare needs only SET (1). A --jobs without a value is reported as "" in quotes, and --only or
// --jobs outside fleet share one message.
INSTANTIATE_TEST_SUITE_P(
    Refused, FleetUsageError,
    ::testing::Values(
        FleetUsage{"NoCommand", {"fleet", "hall.txt"}, "fleet takes MACHINES and a command (read-all, compare, write-all)"},
        FleetUsage{"OneMachineCommand", {"fleet", "hall.txt", "apply", "set.par"},
                   "fleet runs read-all, compare or write-all, not \"apply\""},
        FleetUsage{"ReadAllWithoutOutDir", {"fleet", "hall.txt", "read-all", "set.par"},
                   "fleet MACHINES read-all takes 2 operand(s) after read-all, 1 given"},
        FleetUsage{"CompareWithOut", {"fleet", "hall.txt", "compare", "set.par", "out"},
                   "fleet MACHINES compare takes 1 operand(s) after compare, 2 given"},
        FleetUsage{"APort", {"--port", "2", "fleet", "hall.txt", "compare", "set.par"},
                   "fleet takes no --port or --device: the machines file names each machine's device"},
        FleetUsage{"ADevice", {"fleet", "hall.txt", "compare", "set.par", "--device", "/dev/ttyS0"},
                   "fleet takes no --port or --device: the machines file names each machine's device"},
        FleetUsage{"AMachine", {"--machine", "M12", "fleet", "hall.txt", "compare", "set.par"},
                   "fleet takes no --machine: the machines file names each machine"},
        FleetUsage{"Partial", {"fleet", "hall.txt", "read-all", "set.par", "out", "--partial"},
                   "--partial belongs to read-all and read, not to fleet"},
        FleetUsage{"VerifyOnCompare", {"fleet", "hall.txt", "compare", "set.par", "--verify"},
                   "--verify belongs to write-all and write"},
        FleetUsage{"BackupOnReadAll", {"fleet", "hall.txt", "read-all", "set.par", "out", "--backup"},
                   "--backup belongs to write-all and apply"},
        FleetUsage{"JobsZero", {"fleet", "hall.txt", "compare", "set.par", "--jobs", "0"},
                   "--jobs takes how many machines run at once (1 or more), not \"0\""},
        FleetUsage{"JobsMissing", {"fleet", "hall.txt", "compare", "set.par", "--jobs"},
                   "--jobs takes how many machines run at once (1 or more), not \"\""},
        FleetUsage{"OnlyWithoutNames", {"fleet", "hall.txt", "compare", "set.par", "--only"},
                   "--only needs machine names: NAME,..."},
        FleetUsage{"OnlyWithoutFleet", {"compare", "set.par", "--only", "a"}, "--only and --jobs belong to fleet"},
        FleetUsage{"JobsWithoutFleet", {"--jobs", "2", "compare", "set.par"}, "--only and --jobs belong to fleet"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
