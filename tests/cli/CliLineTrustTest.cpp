// parlix-cli write-all against parlix-sim's line faults, end to end: the --json report, the
// exit status and the service log say what the control holds, a row once, nothing after a
// stop; a compare against the same control afterwards tells whether "written" was true.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QRegularExpression>

#include "CliProgramFixture.h"
#include "support/TestRows.h"

namespace {

struct CliTrustRow : NamedRow {
  QStringList faults;
  int dialects;  // bit d: the row runs in dialect d
  int exit;
  // "num outcome", in order; a pattern where the line's timing decides which row the
  // control's stop lands on.
  const char* report;
  int compareExit;     // of a compare of FILE afterwards (-1: none, the control said stop)
};

// "100 written, 101 written, ..." from the --json document.
QString Report(const CliResult& r) {
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
  QStringList rows;
  for (const QJsonValue& phase : doc.object()["phases"].toArray())
    for (const QJsonValue& v : phase.toObject()["rows"].toArray()) {
      const QJsonObject o = v.toObject();
      rows << QString::number(o["num"].toInt()) + ' ' + o["outcome"].toString() + (o["stops"].toBool() ? " stop" : "");
    }
  return rows.join(", ");
}

constexpr int kAll = 7, kFramed = 6, kDialect2 = 4;
const char* const kAllWritten = "100 written, 101 written, 102 written, 103 written, 104 written";

class CliLineTrust : public CliProgram, public testing::WithParamInterface<std::tuple<int, CliTrustRow>> {};

TEST_P(CliLineTrust, TheReportIsWhatTheControlHolds) {
  const auto& [dialect, row] = GetParam();
  if (!(row.dialects & (1 << dialect))) GTEST_SKIP() << "not a fault of dialect " << dialect;
  ASSERT_TRUE(PutFile(file, SmallSet("  250", ControlOf(dialect))));
  // The control answers 20 ms after a request has crossed the line.
  StartSim(1, SmallSet("  240", ControlOf(dialect)),
           QStringList{"--dialect", QString::number(dialect), "--delay", "20"} + row.faults);
  const CliResult r = Cli({"--json", "write-all", file});
  EXPECT_EQ(r.exit, row.exit) << r.out.toStdString() << r.err.toStdString();
  const QString report = Report(r);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^(%1)$").arg(QString::fromLatin1(row.report))).match(report).hasMatch())
      << report.toStdString() << "\n" << r.err.toStdString();
  const QString log = LogRecords(root.path()).last();
  for (const QString& item : report.split(", ")) {
    const QString num = item.section(' ', 0, 0);
    if (item.endsWith(" written")) {
      EXPECT_EQ(log.count("written  " + num), 1) << log.toStdString();
    } else {
      EXPECT_FALSE(log.contains("written  " + num)) << log.toStdString();
    }
  }
  if (row.compareExit >= 0) {
    const CliResult c = Cli({"compare", file});
    EXPECT_EQ(c.exit, row.compareExit) << c.out.toStdString() << c.err.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    , CliLineTrust,
    testing::Combine(
        testing::Values(0, 1, 2),
        testing::Values(
            CliTrustRow{{"CleanLine"}, {}, kAll, 0, kAllWritten, 0},
            CliTrustRow{{"AcceptedTwiceWhenTheNextAnswerCouldCome_NextRefused"},
                        {"--twice-for", "101:45", "--refuse", "102:3"}, kAll, 1,
                        "100 written, 101 written, 102 refused, 103 written, 104 written", 1},
            CliTrustRow{{"LastAcceptanceLate"}, {"--late", "104:560"}, kAll, 0, kAllWritten, 0},
            CliTrustRow{{"LastAcceptanceLateAndTwice"}, {"--late", "104:560", "--twice-for", "104:30"}, kAll, 0,
                        kAllWritten, 0},
            CliTrustRow{{"StrayBytesBeforePlainAcceptances"},
                        {"--stray-before", "100,101,102,103,104", "--plain-acceptance"}, kFramed, 0, kAllWritten, 0},
            CliTrustRow{{"StopFrom103"}, {"--stop-from", "103"}, kDialect2, 4,
                        "100 written, 101 written, 102 written, 103 refused stop", -1},
            CliTrustRow{{"StopAsASurplus"}, {"--twice-for", "101:45", "--stop-from", "102"}, kDialect2, 4,
                        "100 (written|unconfirmed), 101 (written|unconfirmed), (102 unconfirmed, 103|102) refused stop",
                        -1})),
    DialectRowName());

}  // namespace

namespace {

// compare against a control holding what the text parses as: a text the program would not
// write is no match for it ("identical" would let a file pass that write-all refuses).
struct UnwritableCompareRow : NamedRow {
  QByteArray pc;       // the value field of 100 in FILE
  QByteArray control;  // the one the control holds
  int dialect;
};

class CliCompareUnwritable : public CliProgram, public testing::WithParamInterface<UnwritableCompareRow> {};

TEST_P(CliCompareUnwritable, IsADifference) {
  const UnwritableCompareRow& c = GetParam();
  const QByteArray line = "AB 100 WERT A;  255;    0;   25";
  QByteArray pcSet = SmallSet("  250", ControlOf(c.dialect));
  QByteArray simSet = pcSet;
  pcSet.replace(line, "AB 100 WERT A;  255;    0;" + c.pc);
  simSet.replace(line, "AB 100 WERT A;  255;    0;" + c.control);
  ASSERT_TRUE(PutFile(file, pcSet));
  StartSim(1, simSet, {"--dialect", QString::number(c.dialect)});
  const CliResult r = Cli({"compare", file});
  EXPECT_EQ(r.exit, 1) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("100.")) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CliCompareUnwritable,
                         testing::Values(UnwritableCompareRow{{"On"}, "ON", "    0", 2},
                                         UnwritableCompareRow{{"BlankOn"}, " ON", "    0", 0},
                                         UnwritableCompareRow{{"LowerCaseOn"}, "   on", "    0", 2},
                                         UnwritableCompareRow{{"Empty"}, "", "    0", 2},
                                         UnwritableCompareRow{{"Abc"}, "  abc", "    0", 2},
                                         UnwritableCompareRow{{"OnePointFive"}, "  1.5", "    1", 2},
                                         UnwritableCompareRow{{"MinusOne"}, "   -1", "65535", 2}),
                         RowName());

}  // namespace
