// parlix-cli --json: standard output is one JSON document, parsed here as a script would.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProgramFixture.h"
#include "platform/DataRoot.h"
#include "support/Golden.h"
#include "support/PtyPort.h"
#include "support/TestRows.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The whole of standard output as one document; anything else there fails the parse.
QJsonObject Doc(const CliResult& r) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << " in:\n" << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(doc.isObject());
  return doc.object();
}

// One line per row: "num outcome pc control" and, for a refusal, "code text [stops]".
QStringList Rows(const QJsonObject& phase) {
  QStringList rows;
  for (const QJsonValue& v : phase["rows"].toArray()) {
    const QJsonObject r = v.toObject();
    QString line = QString::number(r["num"].toInt()) + ' ' + r["outcome"].toString() + ' ' + r["pc"].toString();
    if (r.contains("control")) line += ' ' + r["control"].toString();
    if (r.contains("code")) line += ' ' + (r["code"].isNull() ? QString("null") : QString::number(r["code"].toInt()));
    if (r.contains("text")) line += ' ' + r["text"].toString();
    if (r["stops"].toBool()) line += " stops";
    rows << line;
  }
  return rows;
}

QJsonObject Phase(const QJsonObject& doc, int i) { return doc["phases"].toArray()[i].toObject(); }

class CliJson : public CliProgram {};

// The document whole: the run (command, port, device, file, dialect, exit, messages) and a
// row for every value read. Dialect 2 gives the switch 103 as 0: its switch text is what is
// read.
TEST_F(CliJson, ReadAllGivesEveryValueReadAndTheRun) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const QString out = root.path() + "/out.par";
  const CliResult r = Cli({"--json", "read-all", file, out});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  Doc(r);
  EXPECT_TRUE(MatchesGolden("cli/golden/read-all.json",
                            WithPlaceholders(r.out.toUtf8(), {{file, "<file>"}, {platform::PortDevicePath(1), "<device>"}})));
  // The file is stored as without --json.
  EXPECT_TRUE(FileBytes(out).contains("AB 102 WERT C;  255;    0;  240"));
}

TEST_F(CliJson, CompareGivesTheDifferenceAndTheExitStatus) {
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const CliResult r = Cli({"--json", "--lang", "2", "compare", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), 1);
  ASSERT_EQ(doc["phases"].toArray().size(), 1);
  EXPECT_EQ(Phase(doc, 0)["result"].toString(), "not-identical");
  EXPECT_EQ(Rows(Phase(doc, 0)), (QStringList{"100 same 25 25", "101 same 7 7", "102 different 250 240",
                                              "103 same OFF OFF", "104 same 2500 2500"}));
}

// Refusals carry the error number of dialect 2 and its text in the run's language; dialects 0
// and 1 refuse without a number. Error 4 ends the whole transfer.
struct RefusalRow : NamedRow {
  int dialect;
  const char* refuse;
  QStringList lang;
  QString result;
  QStringList refused;
};

class CliJsonRefusals : public CliJson, public testing::WithParamInterface<RefusalRow> {};

TEST_P(CliJsonRefusals, CarryTheirCodeAndText) {
  const RefusalRow& c = GetParam();
  StartSim(1, SmallSet(), {"--dialect", QString::number(c.dialect), "--refuse", c.refuse});
  const CliResult r = Cli(c.lang + QStringList{"--json", "read-all", file, root.path() + "/out.par"});
  // The control stopping the transfer has its own exit status.
  const int exit = c.result == QLatin1String("stopped-by-control") ? 4 : 1;
  EXPECT_EQ(r.exit, exit) << r.err.toStdString();
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), exit);
  EXPECT_EQ(doc["port"].toInt(), 1);
  EXPECT_EQ(Phase(doc, 0)["result"].toString(), c.result);
  QStringList refused;
  for (const QString& row : Rows(Phase(doc, 0)))
    if (row.contains(" refused ")) refused << row;
  EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    , CliJsonRefusals,
    testing::Values(RefusalRow{"TwoNumberedRefusals", 2, "101:2,104:7", {}, "done",
                               {"101 refused 7 2 PARAMETERWERT ZU KLEIN", S("104 refused 2500 7 PARAMETERWERT UNZULÄSSIG")}},
                    RefusalRow{"InEnglish", 2, "101:2", {"--lang", "2"}, "done", {"101 refused 7 2 PARAMETER VALUE TOO LOW"}},
                    RefusalRow{"WithoutANumber", 0, "101,104", {}, "done",
                               {"101 refused 7 null PARAMETER NICHT VORHANDEN",
                                "104 refused 2500 null PARAMETER NICHT VORHANDEN"}},
                    RefusalRow{"ProgrammingModeStops", 2, "102:4", {}, "stopped-by-control",
                               {"102 refused 250 4 STEUERUNG IST IM PROGRAMMIER MODUS! stops"}}),
    RowName());

TEST_F(CliJson, SilentLineGivesTheRowNotAnsweredAndStatusTwo) {
  StartSim(1, SmallSet(), {"--silent"});
  const CliResult r = Cli({"--json", "read-all", file, root.path() + "/out.par"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.err, "STEUERUNG ANTWORTET NICHT\n");  // standard error as without --json
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), 2);
  EXPECT_EQ(doc["messages"].toArray(), QJsonArray({"STEUERUNG ANTWORTET NICHT"}));
  ASSERT_EQ(doc["phases"].toArray().size(), 1);
  EXPECT_EQ(Phase(doc, 0)["result"].toString(), "no-answer");
  EXPECT_EQ(Rows(Phase(doc, 0)), QStringList{"100 not-answered 25"});
}

// An apply is two commands: the compare, then the marked rows written and read back. 100
// was taken but not kept.
TEST_F(CliJson, ApplyGivesTheCompareAndTheWriteMarked) {
  QByteArray controlSet = SmallSet("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  StartSim(1, controlSet, {"--dialect", "2", "--ignore-writes", "100"});
  const CliResult r = Cli({"--json", "apply", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  Doc(r);
  EXPECT_TRUE(MatchesGolden("cli/golden/apply.json",
                            WithPlaceholders(r.out.toUtf8(), {{file, "<file>"}, {platform::PortDevicePath(1), "<device>"}})));
}

// Ended before any row: the document still comes, with the reason and the status.
TEST_F(CliJson, FileAndPortErrorsStillGiveTheDocument) {
  LinkMissing(3);
  CliResult r = Cli({"--json", "--port", "3", "compare", file});
  EXPECT_EQ(r.exit, 3);
  QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), 3);
  EXPECT_EQ(doc["device"].toString(), "/nonexistent/parlix-tty3");
  const QString said = "parlix-cli: COM3 (/nonexistent/parlix-tty3): Specified serial port doesn't exist.";
  EXPECT_EQ(doc["messages"].toArray(), QJsonArray({said}));
  EXPECT_EQ(r.err, said + "\n");
  ASSERT_EQ(doc["phases"].toArray().size(), 1);
  EXPECT_EQ(Phase(doc, 0)["result"].toString(), "port-error");
  EXPECT_EQ(Phase(doc, 0)["error"].toString(), "Specified serial port doesn't exist");

  r = Cli({"--json", "compare", root.path() + "/missing.par"});
  EXPECT_EQ(r.exit, 3);
  doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), 3);
  EXPECT_TRUE(doc["dialect"].isNull());
  EXPECT_EQ(doc["phases"].toArray(), QJsonArray());
  ASSERT_EQ(doc["messages"].toArray().size(), 1);
  EXPECT_TRUE(doc["messages"][0].toString().contains("missing.par")) << r.err.toStdString();
}

}  // namespace
