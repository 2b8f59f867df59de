// The receive buffer is filled anew before each send: what the last reply left in it must not
// complete the first bytes of the next one.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "support/TestRows.h"

namespace {

struct FillerCase : NamedRow {
  const char* control;
  int dialect;         // confirmed
  const char* accept;  // the control's acceptance
  const char* first;   // the next acceptance, cut after its first byte ...
  const char* rest;    // ... and the rest of it
};

const FillerCase kFillers[] = {
      {"dialect 0", "DA220", 0, "F0 06", "F0", "06"},
      {"dialect 2", "DA220", 2, "01 FF 02 24 46 46 30 30 31 03 EB", "01", "FF 02 24 46 46 30 30 32 03 E8"},
};

class EngineFiller : public testing::TestWithParam<FillerCase> {};

TEST_P(EngineFiller, ALoneFirstByteAfterAnAcceptanceIsNoAcceptance) {
  const FillerCase& c = GetParam();
  EngineRig rig;
  LoadTable(rig.set, Rows(3));
  rig.Assume(c.dialect, true);
  rig.Start(TransferCommands::WriteAll, 1, QString::fromLatin1(c.control));
  ASSERT_EQ(rig.NewFrames().size(), 1);

  rig.Answer(Hex(c.accept));
  ASSERT_EQ(rig.NewFrames().size(), 1);
  ASSERT_EQ(rig.view.status, QStringLiteral("002"));

  // The earlier acceptance's bytes behind this one would make it whole.
  rig.Answer(Hex(c.first));
  EXPECT_TRUE(rig.NewFrames().isEmpty());
  EXPECT_EQ(rig.view.status, QStringLiteral("002"));
  EXPECT_TRUE(rig.timer.running);
  EXPECT_FALSE(rig.view.ok);

  // The byte is kept: the rest of the reply completes it.
  rig.Answer(Hex(c.rest));
  EXPECT_EQ(rig.NewFrames().size(), 1);
  EXPECT_EQ(rig.view.status, QStringLiteral("003"));
}

INSTANTIATE_TEST_SUITE_P(, EngineFiller, testing::ValuesIn(kFillers), RowName());

}  // namespace
