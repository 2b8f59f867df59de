// The end of a fleet run: each machine's outcome in words, the table, the exit status, and
// the JSON document, all made from the machines' results.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "fleet/FleetSummary.h"
#include "i18n/Texts.h"

namespace {

using End = MachineResult::End;

// num, pc and control are taken as ready-padded bytes ("  250"), and the detail lines below show
// them unchanged, as in "PC   250".
RowOutcome Row(RowOutcome::Kind kind, const QByteArray& num, const QByteArray& pc, const QByteArray& control,
               int code = 0) {
  RowOutcome o;
  o.kind = kind;
  o.num = num;
  o.pc = pc;
  o.control = control;
  o.code = code;
  return o;
}

MachineResult Result(const QString& name, const QString& device, End end, int status, int dialect = 1) {
  MachineResult r;
  r.machine = {name, device, 1};
  r.end = end;
  r.status = status;
  r.dialect = dialect;
  r.confirmed = dialect >= 0;
  return r;
}

struct OutcomeCase {
  const char* name;
  MachineResult result;
  QString outcome;
  QStringList details;
};

// Prints only the case name, so a failing case is named rather than dumped field by field.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Status 1 with dialect 0. At most one row of each kind is added, while the counts come from the
// arguments, so a caller can append more rows, as AHall does.
MachineResult Faults(int different, int refused) {
  MachineResult r = Result("m", "COM1", End::Faults, 1, 0);
  r.different = different;
  r.refused = refused;
  if (different) r.differing << Row(RowOutcome::Kind::Different, "102", "  250", "  240");
  if (refused) r.refusedRows << Row(RowOutcome::Kind::Refused, "105", "    7", {});
  return r;
}

// Every cut case carries status 3 whatever its end; the text depends only on end, done, total,
// doneWhat and detail.
MachineResult Cut(End end, int done, int total, const QString& what, const QString& detail = {}) {
  MachineResult r = Result("m", "COM1", end, 3);
  r.done = done;
  r.total = total;
  r.doneWhat = what;
  r.detail = detail;
  return r;
}

// Takes the result by value and returns the altered copy, so it can wrap a Cut call inline.
MachineResult InFlight(MachineResult r, const QString& num) {
  r.inFlight = num;
  return r;
}

class MachineOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(MachineOutcome, InWordsAndDetailLines) {
  // OutcomeText needs no texts; DetailLines gets language 1. The lines are joined and compared as
  // std::string so that a mismatch prints both texts in full.
  EXPECT_EQ(OutcomeText(GetParam().result), GetParam().outcome);
  EXPECT_EQ(DetailLines(GetParam().result, i18n::TextsFor(1)).join('\n').toStdString(), GetParam().details.join('\n').toStdString());
}

// Count lines read "done of total parameters doneWhat before …", e.g. Cut(NoAnswer, 3, 6, "read")
// gives "3 of 6 parameters read before the control stopped answering". A port error puts its
// detail before the count, NoAnswerAtOnce with done 0 gets no line, and the detail-only ends show
// no count.
INSTANTIATE_TEST_SUITE_P(
    Ends, MachineOutcome,
    ::testing::Values(
        OutcomeCase{"Done", Result("m", "COM1", End::Done, 0), "done", {}},
        OutcomeCase{"Identical", Result("m", "COM1", End::Identical, 0), "identical", {}},
        OutcomeCase{"Different", Faults(1, 0), "1 different", {"102  PC   250  control   240"}},
        OutcomeCase{"Refused", Faults(0, 1), "1 refused", {"105  refused: PARAMETER NICHT VORHANDEN"}},
        OutcomeCase{"DifferentAndRefused", Faults(1, 1), "1 different, 1 refused",
                    {"102  PC   250  control   240", "105  refused: PARAMETER NICHT VORHANDEN"}},
        OutcomeCase{"NoAnswerHalfWay", Cut(End::NoAnswer, 3, 6, "read"), "no answer",
                    {"3 of 6 parameters read before the control stopped answering"}},
        OutcomeCase{"NoAnswerAtOnce", Result("m", "COM1", End::NoAnswer, 2, -1), "no answer", {}},
        OutcomeCase{"PortGone", Cut(End::PortError, 2, 6, "written", "Specified serial port doesn't exist"),
                    "port error",
                    {"Specified serial port doesn't exist", "2 of 6 parameters written before the port failed"}},
        OutcomeCase{"Interrupted", Cut(End::Interrupted, 4, 6, "compared"), "interrupted",
                    {"4 of 6 parameters compared before the stop"}},
        OutcomeCase{"InterruptedWithAWriteUnanswered", InFlight(Cut(End::Interrupted, 4, 6, "written"), "105"),
                    "interrupted",
                    {"4 of 6 parameters written before the stop; parameter 105 may have reached the control"}},
        OutcomeCase{"NothingWritten",
                    Cut(End::NothingWritten, 0, 6, "written", "nothing written; these values cannot be written"),
                    "nothing written", {"nothing written; these values cannot be written"}},
        OutcomeCase{"NotStarted", Result("m", "COM1", End::NotStarted, 130, -1), "not started", {}},
        OutcomeCase{"FileError", Cut(End::FileError, 6, 6, "read", "out/m.par: Permission denied"), "file error",
                    {"out/m.par: Permission denied"}},
        OutcomeCase{"StoppedByControl",
                    Cut(End::StoppedByControl, 4, 6, "written", "STEUERUNG IST IM PROGRAMMIER MODUS!"),
                    "stopped by the control", {"STEUERUNG IST IM PROGRAMMIER MODUS!"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  const char* name;
  QList<int> statuses;
  int expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class RunStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RunStatus, IsTheWorstOfTheMachines) {
  QList<MachineResult> results;
  // Any nonzero status is given the Faults end, so only the status numbers differ between
  // machines.
  for (int status : GetParam().statuses) results << Result("m", "COM1", status ? End::Faults : End::Done, status);
  EXPECT_EQ(FleetStatus(results), GetParam().expected);
}

// In every case the expected status is also the numeric largest of the list, e.g. {4, 130, 0}
// gives 130.
INSTANTIATE_TEST_SUITE_P(Machines, RunStatus,
                         ::testing::Values(StatusCase{"AllDone", {0, 0, 0}, 0},
                                           StatusCase{"OneDifferent", {0, 1, 0}, 1},
                                           StatusCase{"NoAnswerOverDifferences", {1, 2, 0}, 2},
                                           StatusCase{"PortErrorOverNoAnswer", {2, 3, 1}, 3},
                                           StatusCase{"StoppedByControlOverPortError", {3, 4}, 4},
                                           StatusCase{"InterruptedOverAll", {4, 130, 0}, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names and devices of different widths set the columns: "press-0003" is 10 characters, so MACHINE
// is padded to 12, and the 23-character URL pads DEVICE to 25.
QList<MachineResult> AHall() {
  MachineResult a = Result("press-01", "/dev/ttyUSB0", End::Identical, 0, 1);
  MachineResult b = Faults(2, 0);
  b.machine = {"p2", "COM3", 2};
  b.dialect = 2;
  b.differing << Row(RowOutcome::Kind::Different, "104", " 2500", "   25");
  MachineResult c = Result("press-0003", "rfc2217://10.0.0.5:2217", End::NoAnswer, 2, -1);
  return {a, b, c};
}

// The unknown dialect of press-0003 shows as "-" here, not "?". Each differing row is indented to
// the device column, and the totals line groups Faults ends as "with differences or refusals".
TEST(FleetSummary, ATableReadAtAGlance) {
  EXPECT_EQ(SummaryTable(AHall(), i18n::TextsFor(1)).toStdString(),
            "MACHINE     DEVICE                   DIALECT  OUTCOME\n"
            "press-01    /dev/ttyUSB0             1        identical\n"
            "p2          COM3                     2        2 different\n"
            "            102  PC   250  control   240\n"
            "            104  PC  2500  control    25\n"
            "press-0003  rfc2217://10.0.0.5:2217  -        no answer\n"
            "3 machines: 1 identical, 1 with differences or refusals, 1 no answer\n");
}

TEST(FleetSummary, JsonHoldsEveryMachineWithItsRowsAndTheRunsStatus) {
  QList<MachineResult> hall = AHall();
  hall[0].snapshot = "/root/snapshots/x.par";
  hall[1].phases.append(QJsonObject{{"command", "compare"}, {"rows", QJsonArray{1, 2}}});
  // The fourth field of the brace list is empty, and that is why the document has no "out" key;
  // the run's exit is 2, the worst of 0, 1 and 2.
  const QJsonObject doc = FleetJson({"compare", "/h/hall.txt", "/h/set.par", {}}, hall, FleetStatus(hall));
  EXPECT_EQ(doc["command"].toString(), "fleet");
  EXPECT_EQ(doc["fleet"].toString(), "compare");
  EXPECT_EQ(doc["machines_file"].toString(), "/h/hall.txt");
  EXPECT_EQ(doc["file"].toString(), "/h/set.par");
  EXPECT_FALSE(doc.contains("out"));
  EXPECT_EQ(doc["exit"].toInt(), 2);
  const QJsonArray machines = doc["machines"].toArray();
  ASSERT_EQ(machines.size(), 3);
  const QStringList outcomes{machines[0]["outcome"].toString(), machines[1]["outcome"].toString(),
                             machines[2]["outcome"].toString()};
  // JSON outcomes are single hyphenated words, and a Faults end with only differences is
  // "different", not "2 different".
  EXPECT_EQ(outcomes.join(' ').toStdString(), "identical different no-answer");
  EXPECT_EQ(machines[0]["snapshot"].toString(), "/root/snapshots/x.par");
  EXPECT_EQ(machines[1]["name"].toString(), "p2");
  EXPECT_EQ(machines[1]["device"].toString(), "COM3");
  EXPECT_EQ(machines[1]["dialect"].toInt(), 2);
  EXPECT_EQ(machines[1]["different"].toInt(), 2);
  EXPECT_EQ(machines[1]["exit"].toInt(), 1);
  EXPECT_EQ(machines[1]["phases"].toArray().size(), 1);
  // An unknown dialect and a missing out path are JSON null, not -1 or an empty string.
  EXPECT_TRUE(machines[2]["dialect"].isNull());
  EXPECT_TRUE(machines[2]["out"].isNull());
}

}  // namespace
