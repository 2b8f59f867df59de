// After a compare with differences: writing the marked rows to the control and reading them
// back, and taking the control's values of the marked rows into the table.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sim/SimRequests.h"
#include "sim/SimResponder.h"

namespace {

// One request as the simulated control saw it: whether it read or wrote, and the parameter number
// it named.
struct Frame {
  bool read = false;
  QByteArray num;
};

// The simulated control's responder, with writes of `refusedWrites` refused (reads answered).
struct Line {
  // The control is built from a behaviour with only the dialect set; the rest of SimBehaviour
  // keeps its defaults.
  explicit Line(int dialect) : control(Behaviour(dialect)) {}
  static SimBehaviour Behaviour(int dialect) {
    SimBehaviour b;
    b.dialect = dialect;
    return b;
  }
  // Frames that do not parse as a request get no reply, so Converse lets the reply timer run out;
  // every parsed frame is recorded in arrival order before it is answered.
  std::optional<QByteArray> operator()(const QByteArray& frame) {
    const std::optional<SimRequest> r = ParseRequest(frame);
    if (!r) return std::nullopt;
    frames.push_back({r->isRead(), r->number});
    // Only writes of a listed number are refused; a read of the same number still gets the
    // control's value, so a refused row can still be compared.
    if (!r->isRead() && refusedWrites.count(r->number)) {
      if (control.behaviour().dialect == 0) return Hex("F0 15");
      QByteArray refusal = Hex("01 FF 02 25");
      // Dialect 1 gets the same refusal as dialect 2 minus this trailing part, which ends in ETX.
      if (control.behaviour().dialect == 2) refusal += "FF0003" + QByteArray(1, wire::ETX);
      return refusal;
    }
    return control.respond(*r);
  }
  SimResponder control;
  std::set<QByteArray> refusedWrites;
  std::vector<Frame> frames;
};

// Indexed by the test's dialect parameter (0 to 2); the control name is passed to Start for each
// compare.
const char* const kControlOf[3] = {"DA220", "QM52 V1.0", "DA220"};

// Four rows; the control differs in rows 1, 3 and 4.
std::vector<Row> FourRows() {
  // SetUp gives the control 11, 20, 33 and 44, so rows 101, 103 and 104 differ and become
  // differences 0, 1 and 2; row 102 matches.
  return {{"101", "  255", "   10"}, {"102", "  255", "   20"}, {"103", "  255", "   30"},
          {"104", "  255", "   40"}};
}

class ApplyCompare : public ::testing::TestWithParam<int> {
 protected:
  // Each test starts from a finished compare with three applicable differences; the recorded
  // frames and NewFrames are then emptied so Sent() and NewFrames() show only what the test itself
  // causes.
  void SetUp() override {
    LoadTable(rig.set, FourRows());
    line.control.setValue("101", 11);
    line.control.setValue("102", 20);
    line.control.setValue("103", 33);
    line.control.setValue("104", 44);
    rig.Start(TransferCommands::Compare, 1, QString::fromLatin1(kControlOf[dialect]));
    // std::ref makes Converse call this Line rather than a copy, so the frames and refusedWrites
    // the test reads and sets are the ones used.
    rig.Converse(std::ref(line));
    ASSERT_EQ(rig.engine.State().Differences.size(), 3);
    ASSERT_TRUE(rig.engine.CanApplyDifferences());
    line.frames.clear();
    rig.NewFrames();
  }
  // The write must be accepted before Converse runs; Converse then answers every frame until the
  // command ends.
  void Apply(const QList<int>& marked) {
    ASSERT_TRUE(rig.engine.WriteMarkedDifferences(marked));
    rig.Converse(std::ref(line));
  }
  std::vector<std::pair<bool, QByteArray>> Sent() const {
    std::vector<std::pair<bool, QByteArray>> out;
    for (const Frame& f : line.frames) out.push_back({f.read, f.num});
    return out;
  }

  // Declared before line, because members are initialised in declaration order and line is built
  // from dialect.
  int dialect = GetParam();
  EngineRig rig;
  Line line{dialect};
};

TEST_P(ApplyCompare, WritesTheMarkedRowsInTableOrderAndReadsThemBack) {
  const QStringList before = rig.view.lines;
  // Marked last one first: the frames still go in table order.
  Apply({2, 0});

  // Difference 0 is row 101 and difference 2 is row 104; all writes come before any read-back.
  EXPECT_EQ(Sent(), (std::vector<std::pair<bool, QByteArray>>{
                        {false, "101"}, {false, "104"}, {true, "101"}, {true, "104"}}));
  EXPECT_EQ(line.control.value("101"), 10);
  EXPECT_EQ(line.control.value("104"), 40);
  EXPECT_EQ(line.control.value("103"), 33);
  // Settled in table order, so difference 1 (row 103) keeps its line and stays applicable.
  EXPECT_EQ(rig.view.settled, (QList<int>{0, 2}));
  EXPECT_EQ(rig.view.lines, before) << "no line added, the third one stays";
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_TRUE(rig.view.ok);
  EXPECT_FALSE(rig.Running());
  EXPECT_TRUE(rig.view.cells.isEmpty()) << "the table is not changed";
  // Writing goes only to the control: the table's row 103 keeps its own value.
  EXPECT_EQ(rig.set.ParWert[3], "   30");
  // The third difference can still be applied; the settled ones are not written again.
  EXPECT_TRUE(rig.engine.CanApplyDifferences());
  // Both marked differences are settled, so nothing is left to write and the call is rejected.
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0, 2}));
}

TEST_P(ApplyCompare, ARefusedWriteListsItsErrorAndKeepsItsDifference) {
  line.refusedWrites = {"101"};
  const QStringList before = rig.view.lines;
  // Marks rows 101 (refused) and 103.
  Apply({0, 1});

  // Refused twice, not read back; the other row is written and read back.
  EXPECT_EQ(Sent(), (std::vector<std::pair<bool, QByteArray>>{
                        {false, "101"}, {false, "101"}, {false, "103"}, {true, "103"}}));
  // Only difference 1 (row 103) is settled; the refused 101 stays open, which is why
  // CanApplyDifferences is still true below.
  EXPECT_EQ(rig.view.settled, (QList<int>{1}));
  ASSERT_EQ(rig.view.lines.size(), before.size() + 1);
  EXPECT_EQ(rig.view.lines.mid(0, before.size()), before);
  // The added error line begins with the number and the table's value that was refused.
  EXPECT_TRUE(rig.view.lines.last().startsWith("101 =    10")) << rig.view.lines.last().toStdString();
  EXPECT_EQ(rig.view.heading, QString::fromUtf8(" PARAMETER     FEHLER"));
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(line.control.value("101"), 11);
  EXPECT_TRUE(rig.engine.CanApplyDifferences());
}

TEST_P(ApplyCompare, AWriteTheControlDoesNotKeepLeavesTheLine) {
  SimBehaviour b = line.control.behaviour();
  // The control accepts the write of 104 but keeps 44, so the read-back still differs and the
  // difference is neither settled nor its line changed.
  b.ignoreWrites = {104};
  line.control.setBehaviour(b);
  const QStringList before = rig.view.lines;
  Apply({2});

  EXPECT_EQ(Sent(), (std::vector<std::pair<bool, QByteArray>>{{false, "104"}, {true, "104"}}));
  EXPECT_TRUE(rig.view.settled.isEmpty());
  EXPECT_EQ(rig.view.lines, before);
  EXPECT_FALSE(rig.engine.State().Differences[2].settled);
}

TEST_P(ApplyCompare, TakingAValueStoresItAsAReadWouldAndSendsNothing) {
  // Difference 1 is row 103, whose control value is 33.
  ASSERT_EQ(rig.engine.TakeMarkedDifferences({1}), 1);

  // Either the port never sent anything or nothing was sent since SetUp emptied NewFrames.
  EXPECT_TRUE(rig.port.sent.size() == 0 || rig.NewFrames().isEmpty());
  // The stored text depends on the dialect the control answered in, matching what a read of 33
  // would store.
  const QByteArray read = dialect == 2 ? "   33" : "  033";
  EXPECT_EQ(rig.set.ParWert[3], read);
  EXPECT_EQ(rig.view.cells, (QMap<int, QByteArray>{{3, read}}));
  EXPECT_EQ(rig.set.ParWert[1], "   10");
  EXPECT_EQ(rig.set.ParWert[4], "   40");
  EXPECT_EQ(rig.view.settled, (QList<int>{1}));
  // Taken once only.
  EXPECT_EQ(rig.engine.TakeMarkedDifferences({1}), 0);
}

// The differences belong to the control they were compared with: the same port chosen
// again keeps them; another port, or the link reset, withdraws them, and nothing is written
// or taken from then on.
TEST_P(ApplyCompare, ALinkChangedSinceTheCompareAppliesNothing) {
  rig.engine.ChoosePort(1);
  EXPECT_TRUE(rig.engine.CanApplyDifferences());
  EXPECT_EQ(rig.view.withdrawals, 0);
  rig.engine.ChoosePort(2);
  EXPECT_EQ(rig.view.withdrawals, 1);
  rig.engine.ChoosePort(1);
  // Choosing port 1 again does not bring the withdrawn differences back and is not reported a
  // second time.
  EXPECT_EQ(rig.view.withdrawals, 1) << "said once";
  EXPECT_FALSE(rig.engine.CanApplyDifferences());
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0, 1, 2}));
  EXPECT_EQ(rig.engine.TakeMarkedDifferences({0, 1, 2}), 0);
  EXPECT_TRUE(rig.NewFrames().isEmpty());
  EXPECT_EQ(rig.set.ParWert[1], "   10");
  // A new compare may be applied again.
  rig.engine.OKClick();
  rig.Start(TransferCommands::Compare, 1, QString::fromLatin1(kControlOf[dialect]));
  rig.Converse(std::ref(line));
  EXPECT_TRUE(rig.engine.CanApplyDifferences());
  // Resetting the link withdraws the new differences too, counted as the second withdrawal.
  rig.engine.ResetLink(1);
  EXPECT_EQ(rig.view.withdrawals, 2);
  EXPECT_FALSE(rig.engine.CanApplyDifferences());
}

// A value changed in the table since the compare is what goes out, and its line says so.
TEST_P(ApplyCompare, AValueChangedSinceTheCompareIsWrittenAndShown) {
  // The table text is changed without padding; the number 150 is what the control receives.
  rig.set.ParWert[1] = "150";
  Apply({0});
  EXPECT_EQ(line.control.value("101"), 150);
  EXPECT_EQ(rig.view.lines[0], rig.engine.State().Differences[0].line);
  // The updated difference line begins with the number, 26 dots, the new value and 18 dots.
  EXPECT_TRUE(rig.view.lines[0].startsWith("101" + QString(26, '.') + "150" + QString(18, '.')))
      << rig.view.lines[0].toStdString();
  EXPECT_EQ(rig.view.settled, (QList<int>{0}));
}

// Loading a table replaces every row, so the row numbers no longer match the differences and both
// calls are refused without touching the new table.
TEST_P(ApplyCompare, ADifferentTableUnderTheWindowIsLeftAlone) {
  // Another file opened while the window shows the compare: row 4 is no longer 104.
  LoadTable(rig.set, {{"201", "  255", "    1"}, {"202", "  255", "    2"}, {"203", "  255", "    3"},
             {"204", "  255", "    4"}});
  EXPECT_EQ(rig.engine.TakeMarkedDifferences({0, 1, 2}), 0);
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0, 1, 2}));
  EXPECT_EQ(rig.set.ParWert[4], "    4");
  EXPECT_TRUE(rig.NewFrames().isEmpty());
}

// What the service log is told, as short texts.
struct EventRecorder : TransferRecorder {
  void CommandBegins(TransferCommands command, const CommandRequest&, int) override {
    events << QStringLiteral("begins %1").arg(int(command));
  }
  void RowDone(const RowOutcome& o) override {
    switch (o.kind) {
      case RowOutcome::Kind::Read: events << "read " + o.num + " " + o.pc + " -> " + o.control; break;
      case RowOutcome::Kind::Written: events << "written " + o.num + " " + o.pc; break;
      case RowOutcome::Kind::Same: events << "same " + o.num + " " + o.pc; break;
      case RowOutcome::Kind::Different: events << "differs " + o.num + " " + o.pc + " " + o.control; break;
      default: events << QStringLiteral("outcome %1 ").arg(int(o.kind)) + o.num; break;
    }
  }
  void ErrorListed(const QString& line) override { events << "error " + line; }
  void CommandEnds(CommandResult result, int, const QString&) override {
    events << (result == CommandResult::Done ? QStringLiteral("ends done") : QStringLiteral("ends %1").arg(int(result)));
  }
  QStringList events;
};

// One dialect is enough for what is reported.
class ApplyCompareLogged : public ApplyCompare {};

TEST_P(ApplyCompareLogged, TheServiceLogHearsWhatWasWrittenFoundAndTaken) {
  SimBehaviour b = line.control.behaviour();
  b.ignoreWrites = {104};
  line.control.setBehaviour(b);
  EventRecorder recorder;
  rig.engine.SetRecorder(&recorder);
  Apply({0, 2});
  ASSERT_EQ(rig.engine.TakeMarkedDifferences({1}), 1);
  rig.engine.SetRecorder(nullptr);
  // The apply is one command: two writes, then read-backs where 101 is the same and 104 still
  // differs because the control ignored it; taking 103 is a second command that reports a read of
  // the control's value.
  EXPECT_EQ(recorder.events, (QStringList{"begins 6", "written 101    10", "written 104    40",
                                          "same 101    10", "differs 104    40    44", "ends done",
                                          "begins 7", "read 103    30 ->    33", "ends done"}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, ApplyCompare, ::testing::Values(0, 1, 2));
// Only dialect 2 is logged, since the recorded texts follow that dialect's value formatting.
INSTANTIATE_TEST_SUITE_P(Dialect2, ApplyCompareLogged, ::testing::Values(2));

TEST(ApplyCompareLimits, NothingToApplyOnceTheWindowIsClosedOrWithoutDifferences) {
  EngineRig rig;
  LoadTable(rig.set, FourRows());
  Line line(0);
  line.control.setValue("101", 10);
  line.control.setValue("102", 20);
  line.control.setValue("103", 30);
  line.control.setValue("104", 40);
  rig.Start(TransferCommands::Compare, 1);
  rig.Converse(std::ref(line));
  // Every value matches, so the compare finds no difference and there is nothing to apply.
  EXPECT_FALSE(rig.engine.CanApplyDifferences()) << "identical";
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0}));
  rig.engine.OKClick();

  line.control.setValue("102", 21);
  rig.Start(TransferCommands::Compare, 1);
  // The compare has been started but not answered yet; writing is refused until it ends.
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0})) << "while the compare runs";
  rig.Converse(std::ref(line));
  EXPECT_TRUE(rig.engine.CanApplyDifferences());
  // Indexes outside the list of differences are rejected, the negative one included.
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({5, -1})) << "no such difference";
  rig.engine.OKClick();
  // Closing the result with OK ends the chance to write or take its differences.
  EXPECT_FALSE(rig.engine.CanApplyDifferences());
  EXPECT_EQ(rig.engine.TakeMarkedDifferences({0}), 0);
  EXPECT_EQ(rig.set.ParWert[2], "   20");
}

TEST(ApplyCompareLimits, NoAnswerDuringTheWritesClosesTheWindow) {
  EngineRig rig;
  LoadTable(rig.set, FourRows());
  Line line(0);
  // Only row 101 differs (1 against 10), so difference 0 is the single write.
  line.control.setValue("101", 1);
  line.control.setValue("102", 20);
  line.control.setValue("103", 30);
  line.control.setValue("104", 40);
  rig.Start(TransferCommands::Compare, 1);
  rig.Converse(std::ref(line));
  ASSERT_TRUE(rig.engine.CanApplyDifferences());
  ASSERT_TRUE(rig.engine.WriteMarkedDifferences({0}));
  // Every frame goes unanswered, so Converse lets the timer run out after each one until the
  // engine gives up, reports no answer and closes the window, which calls FormClose through the
  // rig's onClose.
  rig.Converse([](const QByteArray&) { return std::nullopt; });
  EXPECT_EQ(rig.view.noAnswers, 1);
  EXPECT_EQ(rig.view.closes, 1);
  EXPECT_EQ(rig.port.sent.size(), 4 + 7) << "the compare's four, then one write seven times";
  // After the window closes, the link is no longer marked as busy with a transfer.
  EXPECT_FALSE(rig.engine.Link().TransferBusy);
}

}  // namespace
