// parlix-cli against a control that answers late, twice, or with noise on the line.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "CliProgramFixture.h"

namespace {

// A control that answers one request late (past the time-out), sends each value reply
// twice, or streams noise between its replies: read-all, compare and write-all still put
// every value in its own row and report the refusal of the row refused.
TEST_F(CliProgram, LateDoubledOrNoisyRepliesLandInTheirOwnRows) {
  const struct {
    const char* name;
    QStringList options;
  } lines[] = {
      {"late 101", {"--late", "101:700"}},
      {"late 101 and 104", {"--late", "101:650,104:900"}},
      {"twice", {"--twice"}},
      {"noise", {"--noise", "--seed", "7"}},
  };
  int port = 0;
  for (int dialect : {0, 1, 2}) {
    for (const auto& line : lines) {
      SCOPED_TRACE(std::string(line.name) + ", dialect " + std::to_string(dialect));
      port = port % 4 + 1;
      for (auto& sim : sims_) {
        sim->terminate();
        sim->waitForFinished(5000);
      }
      sims_.clear();
      const QByteArray controlSet = SmallSet("  240", ControlOf(dialect));
      StartSim(port, controlSet, QStringList{"--dialect", QString::number(dialect)} + line.options);
      ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
      const QString p = QString::number(port);
      const QString out = root.path() + "/out.par";
      CliResult r = Cli({"--port", p, "read-all", file, out});
      EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
      // Read back against the same control: identical, so every value sat in its row.
      r = Cli({"--port", p, "compare", out});
      EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
      // The file differs from the control in 102 only.
      r = Cli({"--port", p, "compare", file});
      EXPECT_EQ(r.exit, 1);
      const QStringList listed = r.out.split('\n', Qt::SkipEmptyParts);
      ASSERT_FALSE(listed.isEmpty());
      EXPECT_TRUE(listed[0].startsWith("102.")) << r.out.toStdString();
      EXPECT_EQ(listed.filter(QRegularExpression("^\\d\\d\\d\\.")).size(), 1) << r.out.toStdString();
    }
  }
}

// Write-all with a late acceptance of 101 (it comes before the repeat's, every answer takes
// 100 ms) and a refusal of 102: the refusal is listed for 102, and the service log counts
// 101 written and 102 not. (A late first frame would be taken as a control of another
// dialect: the dialect is found on the first reply.)
TEST_F(CliProgram, ALateAcceptanceThenARefusalIsListedForTheRefusedRow) {
  for (int dialect : {0, 1, 2}) {
    SCOPED_TRACE(dialect);
    const int port = dialect + 1;
    ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
    StartSim(port, SmallSet("  240", ControlOf(dialect)),
             {"--dialect", QString::number(dialect), "--delay", "100", "--late", "101:550", "--refuse", "102:3"});
    const CliResult r = Cli({"--port", QString::number(port), "write-all", file});
    EXPECT_EQ(r.exit, 1) << r.out.toStdString() << r.err.toStdString();
    const QStringList listed = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(listed[0].startsWith("102 = ")) << r.out.toStdString();
    EXPECT_EQ(listed.filter(" = ").size(), 1) << r.out.toStdString();
    const QString log = QString::fromUtf8(FileBytes(root.path() + "/log/service.log")).split("\n\n", Qt::SkipEmptyParts).last();
    EXPECT_TRUE(log.contains("written  101")) << log.toStdString();
    EXPECT_FALSE(log.contains("written  102")) << log.toStdString();
    EXPECT_TRUE(log.contains("written  103")) << log.toStdString();
  }
}

}  // namespace
