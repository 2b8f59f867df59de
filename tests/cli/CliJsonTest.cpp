// parlix-cli --json: standard output is one JSON document, parsed here as a script would.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliRunFixture.h"
#include "platform/DataRoot.h"
#include "support/PtyPort.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The whole of standard output as one document; anything else there fails the parse.
QJsonObject Doc(const CliOutput& r) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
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

class CliJson : public CliRun {};

TEST_F(CliJson, ReadAllGivesEveryValueReadAndTheRun) {
  StartSim(1, SixEntries("  240"), {"--dialect", "2"});
  const QString out = root.path() + "/out.par";
  const CliOutput r = Cli({"--json", "read-all", file, out});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["command"].toString(), "read-all");
  EXPECT_EQ(doc["port"].toInt(), 1);
  EXPECT_EQ(doc["device"].toString(), platform::PortDevicePath(1));
  EXPECT_EQ(doc["file"].toString(), file);
  EXPECT_EQ(doc["dialect"].toInt(-1), 2);
  EXPECT_EQ(doc["exit"].toInt(-1), 0);
  EXPECT_EQ(doc["messages"].toArray(), QJsonArray());
  ASSERT_EQ(doc["phases"].toArray().size(), 1);
  const QJsonObject read = Phase(doc, 0);
  EXPECT_EQ(read["command"].toString(), "read-all");
  EXPECT_EQ(read["result"].toString(), "done");
  EXPECT_EQ(read["dialect"].toInt(-1), 2);
  EXPECT_EQ(Rows(read), (QStringList{"100 read 25 25", "101 read 7 7", "102 read 250 240",
                                     "103 read OFF OFF", "104 read 2500 2500"}));
  // Dialect 2 gives the switch 103 as 0: its switch text is what is read. The file is stored
  // as without --json.
  EXPECT_TRUE(FileBytes(out).contains("AB 102 WERT C;  255;    0;  240"));
}

TEST_F(CliJson, CompareGivesTheDifferenceAndTheExitStatus) {
  StartSim(1, SixEntries("  240"), {"--dialect", "2"});
  const CliOutput r = Cli({"--json", "--lang", "2", "compare", file});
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
TEST_F(CliJson, RefusalsWithTheirCodeAndText) {
  struct Case {
    int dialect;
    const char* refuse;
    QStringList lang;
    QString result;
    QStringList refused;
  };
  const Case cases[] = {
      {2, "101:2,104:7", {}, "done",
       {"101 refused 7 2 PARAMETERWERT ZU KLEIN", S("104 refused 2500 7 PARAMETERWERT UNZULÄSSIG")}},
      {2, "101:2", {"--lang", "2"}, "done", {"101 refused 7 2 PARAMETER VALUE TOO LOW"}},
      {0, "101,104", {}, "done",
       {"101 refused 7 null PARAMETER NICHT VORHANDEN", "104 refused 2500 null PARAMETER NICHT VORHANDEN"}},
      {2, "102:4", {}, "stopped-by-control", {"102 refused 250 4 STEUERUNG IST IM PROGRAMMIER MODUS! stops"}},
  };
  int port = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    ++port;
    StartSim(port, SixEntries(), {"--dialect", QString::number(c.dialect), "--refuse", c.refuse});
    const CliOutput r = Cli(c.lang + QStringList{"--port", QString::number(port), "--json", "read-all", file,
                                                 root.path() + "/out.par"});
    // The control stopping the transfer has its own exit status.
    const int exit = c.result == QLatin1String("stopped-by-control") ? 4 : 1;
    EXPECT_EQ(r.exit, exit) << r.err.toStdString();
    const QJsonObject doc = Doc(r);
    EXPECT_EQ(doc["exit"].toInt(), exit);
    EXPECT_EQ(doc["port"].toInt(), port);
    EXPECT_EQ(Phase(doc, 0)["result"].toString(), c.result);
    QStringList refused;
    for (const QString& row : Rows(Phase(doc, 0)))
      if (row.contains(" refused ")) refused << row;
    EXPECT_EQ(refused, c.refused);
  }
}

TEST_F(CliJson, SilentLineGivesTheRowNotAnsweredAndStatusTwo) {
  StartSim(1, SixEntries(), {"--silent"});
  const CliOutput r = Cli({"--json", "read-all", file, root.path() + "/out.par"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_EQ(r.err, "STEUERUNG ANTWORTET NICHT\n");  // standard error as without --json
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["exit"].toInt(), 2);
  EXPECT_EQ(doc["messages"].toArray(), QJsonArray({"STEUERUNG ANTWORTET NICHT"}));
  ASSERT_EQ(doc["phases"].toArray().size(), 1);
  EXPECT_EQ(Phase(doc, 0)["result"].toString(), "no-answer");
  EXPECT_EQ(Rows(Phase(doc, 0)), QStringList{"100 not-answered 25"});
}

// An apply is two commands: the compare, then the marked rows written and read back.
TEST_F(CliJson, ApplyGivesTheCompareAndTheWriteMarked) {
  QByteArray controlSet = SixEntries("  240");
  controlSet.replace("AB 100 WERT A;  255;    0;   25", "AB 100 WERT A;  255;    0;   26");
  StartSim(1, controlSet, {"--dialect", "2", "--ignore-writes", "100"});
  const CliOutput r = Cli({"--json", "apply", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  const QJsonObject doc = Doc(r);
  EXPECT_EQ(doc["command"].toString(), "apply");
  EXPECT_EQ(doc["exit"].toInt(), 1);
  ASSERT_EQ(doc["phases"].toArray().size(), 2);
  EXPECT_EQ(Phase(doc, 0)["command"].toString(), "compare");
  EXPECT_EQ(Rows(Phase(doc, 0)), (QStringList{"100 different 25 26", "101 same 7 7", "102 different 250 240",
                                              "103 same OFF OFF", "104 same 2500 2500"}));
  EXPECT_EQ(Phase(doc, 1)["command"].toString(), "write-marked");
  EXPECT_EQ(Phase(doc, 1)["result"].toString(), "done");
  // 100 was taken but not kept.
  EXPECT_EQ(Rows(Phase(doc, 1)), (QStringList{"100 written 25", "102 written 250", "100 different 25 26",
                                              "102 same 250 250"}));
}

// Ended before any row: the document still comes, with the reason and the status.
TEST_F(CliJson, FileAndPortErrorsStillGiveTheDocument) {
  LinkMissing(3);
  CliOutput r = Cli({"--json", "--port", "3", "compare", file});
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
