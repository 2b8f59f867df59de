// parlix-cli against a control whose answers carry no number and come twice, late or as a
// refusal sent twice; and a write that finds the control's dialect before it writes.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <tuple>

#include "CliProgramFixture.h"
#include "support/TestRows.h"

namespace {

QStringList RowLines(const QString& out) {
  return out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^\\d\\d\\d[ .]"));
}

struct AnswerRow : NamedRow {
  QStringList simOptions;
  const char* command;
  int exit;
  QStringList listed;   // numbers of the rows listed, in order
  const char* written;  // service log: a row that must be counted written ...
  const char* notWritten;  // ... and one that must not
};

const AnswerRow kAnswers[] = {
      {"101 acknowledged twice 20 ms apart, 102 refused",
       {"--twice-for", "101:20", "--refuse", "102:3"}, "write-all", 1, {"102"}, "103", "102"},
      {"101 acknowledged twice 300 ms apart, 102 refused",
       {"--twice-for", "101:300", "--refuse", "102:3"}, "write-all", 1, {"102"}, "103", "102"},
      {"101 acknowledged 560 ms late, 102 refused",
       {"--late", "101:560", "--refuse", "102:3"}, "write-all", 1, {"102"}, "101", "102"},
      {"101 refused twice over, write-all", {"--twice-for", "101:20", "--refuse", "101:3"}, "write-all", 1,
       {"101"}, "102", "101"},
      {"101 refused twice over, read-all", {"--twice-for", "101:20", "--refuse", "101:3"}, "read-all", 1,
       {"101"}, nullptr, nullptr},
      {"101 refused twice over, compare", {"--twice-for", "101:20", "--refuse", "101:3"}, "compare", 1,
       {"101", "102"}, nullptr, nullptr},
};

class CliAnswers : public CliProgram, public testing::WithParamInterface<std::tuple<int, AnswerRow>> {};

// No answer lands on another row: the rows whose outcome a surplus answer made uncertain
// are read back, and the run reports what the control holds.
TEST_P(CliAnswers, DoubledLateAndTwiceRefusedLandOnTheirOwnRows) {
  const auto& [dialect, c] = GetParam();
  StartSim(1, SmallSet("  240", ControlOf(dialect)),
           QStringList{"--dialect", QString::number(dialect)} + c.simOptions);
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
  QStringList args{c.command, file};
  if (QLatin1String(c.command) == QLatin1String("read-all")) args << root.path() + "/out.par" << "--partial";
  const CliResult r = Cli(args);
  EXPECT_EQ(r.exit, c.exit) << r.out.toStdString() << r.err.toStdString();
  QStringList numbers;
  for (const QString& line : RowLines(r.out)) numbers << line.left(3);
  EXPECT_EQ(numbers, c.listed) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QString::fromUtf8("DATENÜBERTRAGUNG BEENDET")) && c.exit == 0);
  const QString record = LogRecords(root.path()).last();
  if (c.written) {
    EXPECT_TRUE(record.contains(QStringLiteral("written  %1").arg(c.written))) << record.toStdString();
  }
  if (c.notWritten) {
    EXPECT_FALSE(record.contains(QStringLiteral("written  %1").arg(c.notWritten))) << record.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(, CliAnswers, testing::Combine(testing::Values(0, 1, 2), testing::ValuesIn(kAnswers)),
                         DialectRowName());

// A write finds the dialect with a read first, then checks its values for that dialect: a
// dialect-2 control takes 1234 in 0..9999 from parlix-cli and its own set back; a control
// line naming dialect 1 for a control that answers as only dialect 2 does ends in a clear
// error with nothing written.
TEST_F(CliProgram, AWriteFindsTheDialectBeforeItWrites) {
  QByteArray set = SmallSet("  250");
  set.replace("AB 104 WERT D; 9999;    0; 2500", "AB 104 WERT D; 9999;    0; 1234");
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  ASSERT_TRUE(PutFile(file, set));
  CliResult r = Cli({"write-all", file});
  EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
  r = Cli({"compare", file});
  EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
  // Its own set read back, written back.
  const QString out = root.path() + "/snapshot.par";
  r = Cli({"read-all", file, out});
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  r = Cli({"write-all", out});
  EXPECT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
  // 1234 in a row the control line says is a byte: refused before anything is sent.
  ASSERT_TRUE(PutFile(file, SmallSet("  250", "QM52 TEST").replace("; 2500", "; 1234")));
  r = Cli({"write-all", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.contains("104 = \" 1234\" (dialect 1 would make it 1200)")) << r.err.toStdString();

  StopSims();
  // Dialect 2 answering 7 in one digit, the file's control line QM52.
  QByteArray held = SmallSet("  240");
  held.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;    7");
  StartSim(2, held, {"--dialect", "2"});
  ASSERT_TRUE(PutFile(file, SmallSet("  250", "QM52 TEST")));
  r = Cli({"--port", "2", "write-all", file});
  EXPECT_EQ(r.exit, 3) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("the control answers as a dialect-2 control")) << r.err.toStdString();
  r = Cli({"--port", "2", "read", "102", file, root.path() + "/one.par"});
  EXPECT_TRUE(FileBytes(root.path() + "/one.par").contains("AB 102 WERT C;  255;    0;  240"));
}

}  // namespace
