// A compare the control stopped (dialect 2, programming mode or seam not finished): the
// differences found before the stop are shown, but nothing more goes to the control, neither
// written nor taken. The window has no other guard than the engine's.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sim/SimRequests.h"
#include "sim/SimResponder.h"

namespace {

class ApplyAfterStop : public ::testing::TestWithParam<int> {};

TEST_P(ApplyAfterStop, SendsNothingAfterTheControlStoppedTheCompare) {
  EngineRig rig;
  LoadTable(rig.set, {{"101", "  255", "   10"}, {"102", "  255", "   20"}, {"103", "  255", "   30"}});
  SimBehaviour b;
  b.dialect = 2;
  b.refuseNumbers = {{103, GetParam()}};
  SimResponder control(b);
  control.setValue("101", 11);
  control.setValue("102", 22);
  QByteArrayList taken;  // the numbers the control was asked for, in order
  rig.Start(TransferCommands::Compare, 1, QStringLiteral("DA220"));
  rig.Converse([&](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<SimRequest> r = ParseRequest(frame);
    if (!r) return std::nullopt;
    taken << r->number;
    return control.respond(*r);
  });
  // 101 in dialect 0 (no answer), then 101, 102 and 103 in dialect 2: the stop is honoured
  // on its first arrival, with no repeat of 103.
  EXPECT_EQ(taken, (QByteArrayList{"101", "101", "102", "103"}));
  EXPECT_EQ(rig.engine.State().Result, CommandResult::StoppedByControl);
  ASSERT_EQ(rig.engine.State().Differences.size(), 2);
  rig.NewFrames();

  EXPECT_FALSE(rig.engine.CanApplyDifferences());
  EXPECT_FALSE(rig.engine.WriteMarkedDifferences({0, 1}));
  EXPECT_EQ(rig.engine.TakeMarkedDifferences({0, 1}), 0);
  EXPECT_TRUE(rig.NewFrames().isEmpty());
  EXPECT_EQ(control.value("101"), 11);
  EXPECT_EQ(rig.set.ParWert[1], "   10");
}

// The control takes the write and stops the transfer at its read-back: the apply ends
// stopped by the control, not done, and nothing more goes out.
TEST_P(ApplyAfterStop, AStopInTheReadBackEndsTheApplyStopped) {
  EngineRig rig;
  LoadTable(rig.set, {{"101", "  255", "   10"}, {"102", "  255", "   20"}});
  SimBehaviour b;
  b.dialect = 2;
  SimResponder control(b);
  control.setValue("101", 11);
  control.setValue("102", 22);
  bool written = false;
  QByteArrayList afterTheWrite;
  const auto line = [&](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<SimRequest> r = ParseRequest(frame);
    if (!r) return std::nullopt;
    if (written) afterTheWrite << (r->isRead() ? "R" : "W") + r->number;
    if (!r->isRead()) written = true;
    if (written && r->isRead()) return SimResponder::Refusal(2, GetParam());
    return control.respond(*r);
  };
  rig.Start(TransferCommands::Compare, 1, QStringLiteral("DA220"));
  rig.Converse(line);
  ASSERT_EQ(rig.engine.State().Differences.size(), 2);
  ASSERT_TRUE(rig.engine.WriteMarkedDifferences({0, 1}));
  rig.Converse(line);
  EXPECT_EQ(rig.engine.State().Result, CommandResult::StoppedByControl);
  // Nothing after the stop but, perhaps, the refused read asked once more.
  ASSERT_GE(afterTheWrite.size(), 2);
  EXPECT_EQ(afterTheWrite.mid(0, 2), (QByteArrayList{"W102", "R101"}));
  for (const QByteArray& f : afterTheWrite.mid(2)) EXPECT_EQ(f, "R101");
  EXPECT_EQ(control.value("101"), 10);
}

// A doubled acceptance makes the rows written so far uncertain, and they are read back; the
// control stops the transfer at that read-back: the write-all ends stopped by the control.
TEST_P(ApplyAfterStop, AStopInTheReadBackOfUncertainRowsEndsTheCommandStopped) {
  EngineRig rig;
  LoadTable(rig.set, {{"101", "  255", "   10"}, {"102", "  255", "   20"}});
  SimBehaviour b;
  b.dialect = 2;
  SimResponder control(b);
  rig.Start(TransferCommands::WriteAll, 1, QStringLiteral("DA220"));
  QByteArrayList sent;
  rig.Converse([&](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<SimRequest> r = ParseRequest(frame);
    if (!r) return std::nullopt;
    sent << (r->isRead() ? "R" : "W") + r->number;
    const bool writing = !r->isRead();
    const std::optional<QByteArray> answer = control.respond(*r);
    if (writing && r->number == "101" && answer) return *answer + *answer;  // doubled
    if (!writing && sent.count("W102") > 0) return SimResponder::Refusal(2, GetParam());
    return answer;
  });
  EXPECT_EQ(rig.engine.State().Result, CommandResult::StoppedByControl) << sent.join(' ').toStdString();
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_TRUE(sent.last().startsWith("R")) << "nothing after the stop: " << sent.join(' ').toStdString();
}

// 4: programming mode; 5: the seam is not finished.
INSTANTIATE_TEST_SUITE_P(Errors, ApplyAfterStop, ::testing::Values(4, 5));

}  // namespace
