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
  int frames = 0;
  rig.Start(TransferCommands::Compare, 1, QStringLiteral("DA220"));
  rig.Converse([&](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<SimRequest> r = ParseRequest(frame);
    if (!r) return std::nullopt;
    ++frames;
    return control.respond(*r);
  });
  // 101 in dialect 0 (no answer), then 101, 102 and 103 in dialect 2: the stop is honoured
  // on its first arrival, with no repeat of 103.
  EXPECT_EQ(frames, 4);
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

// 4: programming mode; 5: the seam is not finished.
INSTANTIATE_TEST_SUITE_P(Errors, ApplyAfterStop, ::testing::Values(4, 5));

}  // namespace
