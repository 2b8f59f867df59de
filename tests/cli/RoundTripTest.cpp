// Read, then write back: what a read-all stores, a write-all sends back unchanged and a
// compare finds identical, in every dialect, through parlix-cli and through the window; and
// the restore recipe (write-all of a snapshot) puts a control back as it was.
#include <QProcess>
#include <map>

#include "link/Snapshots.h"
#include "support/MainWindowTransferFixture.h"

namespace {

// The maker's file: headings (their value fields blank), rows in tens and hundreds, two
// switches, an unscaled byte row, parameter 180 (never scaled), and a last row.
QByteArray MakersFile(const QByteArray& control) {
  return Crlf({"AB .   DREHZAHLEN;     ;     ;     ",
               "AB 101 DREHZAHL A; 2550;   50; 1800",
               "AB 102 DREHZAHL B; 9900;  200; 4000",
               "AB 103 SCHALTER A;   ON;  OFF;   ON",
               "AB 104 SCHALTER B;   ON;  OFF;  OFF",
               "AB .   WEITERE;     ;     ;     ",
               "AB 105 WERT;  255;    0;  100",
               "AB 180 UNGETEILT; 2550;    0;  200",
               "AB 106 LETZTER;   99;    0;   10",
               control, "#", "", "", "", "", "", "", "", "", "", "#end", "%", "MEMO", "%end"});
}

using WireValues = std::map<QByteArray, uint16_t>;

struct RoundTripCase {
  const char* name;
  int dialect;
  WireValues control;           // what the control holds, as it sends it
  QByteArrayList stored;        // parameter lines of OUT after the read
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const QByteArrayList kStoredFromBytes = {
    "AB 101 DREHZAHL A; 2550;   50; 0120", "AB 102 DREHZAHL B; 9900;  200; 4500",
    "AB 103 SCHALTER A;   ON;  OFF;  OFF", "AB 104 SCHALTER B;   ON;  OFF;   ON",
    "AB 105 WERT;  255;    0;  200",       "AB 180 UNGETEILT; 2550;    0;  250",
    "AB 106 LETZTER;   99;    0;   20"};

const RoundTripCase kCases[] = {
    {"Dialect0", 0, {{"101", 12}, {"102", 45}, {"103", 0}, {"104", 1}, {"105", 200}, {"180", 250}, {"106", 20}},
     kStoredFromBytes},
    {"Dialect1", 1, {{"101", 12}, {"102", 45}, {"103", 0}, {"104", 1}, {"105", 200}, {"180", 250}, {"106", 20}},
     kStoredFromBytes},
    // Dialect 2 tells the switches as 0 and 1; they are stored as their switch texts.
    {"Dialect2", 2,
     {{"101", 120}, {"102", 4500}, {"103", 0}, {"104", 1}, {"105", 200}, {"180", 250}, {"106", 20}},
     {"AB 101 DREHZAHL A; 2550;   50;  120", "AB 102 DREHZAHL B; 9900;  200; 4500",
      "AB 103 SCHALTER A;   ON;  OFF;  OFF", "AB 104 SCHALTER B;   ON;  OFF;   ON",
      "AB 105 WERT;  255;    0;  200", "AB 180 UNGETEILT; 2550;    0;  250", "AB 106 LETZTER;   99;    0;   20"}},
    // Values no byte holds: a write knows the dialect from its first read, in either program.
    {"Dialect2Above255", 2,
     {{"101", 1234}, {"102", 4567}, {"103", 1}, {"104", 0}, {"105", 200}, {"180", 300}, {"106", 20}},
     {"AB 101 DREHZAHL A; 2550;   50; 1234", "AB 102 DREHZAHL B; 9900;  200; 4567",
      "AB 103 SCHALTER A;   ON;  OFF;   ON", "AB 104 SCHALTER B;   ON;  OFF;  OFF",
      "AB 105 WERT;  255;    0;  200", "AB 180 UNGETEILT; 2550;    0;  300", "AB 106 LETZTER;   99;    0;   20"}},
};

class RoundTrip : public TransferWindow, public testing::WithParamInterface<RoundTripCase> {
 protected:
  SimControl& control(const RoundTripCase& c) {
    SimBehaviour b;
    b.dialect = c.dialect;
    SimControl& sim = startControl(b, MakersFile(ControlFor(c.dialect)));
    for (const auto& [num, value] : c.control) sim.setValue(num, value);
    return sim;
  }
  WireValues held() const {
    WireValues out;
    for (const auto& [num, value] : GetParam().control) out[num] = sim->value(num).value_or(0xFFFF);
    return out;
  }
  int cli(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(PARLIX_CLI_EXE, QStringList{"--port", "1"} + args);
    if (!p.waitForFinished(60000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
  }
  static QByteArrayList parameterLines(const QByteArray& file) {
    QByteArrayList out;
    for (const QByteArray& line : file.split('\n'))
      if (line.startsWith("AB 1")) out << line.chopped(1);
    return out;
  }
};

TEST_P(RoundTrip, ThroughTheTool) {
  const RoundTripCase& c = GetParam();
  control(c);
  const QString file = platform::HostPath(QStringLiteral("C:\\vivozazi\\TEST.PAR"));
  ASSERT_TRUE(PutFile(file, MakersFile(ControlFor(c.dialect))));
  const QString out = root.path() + "/machine.par";
  QString err;

  ASSERT_EQ(cli({"read-all", file, out}, &err), 0) << err.toStdString();
  EXPECT_EQ(parameterLines(FileBytes(out)), c.stored);
  // The headings lose the blanks of their value field, as the grid's cell shows them.
  EXPECT_TRUE(FileBytes(out).startsWith("AB .   DREHZAHLEN;     ;     ;\r\n"));
  const WireValues before = held();
  EXPECT_EQ(cli({"write-all", out}, &err), 0) << err.toStdString();
  EXPECT_EQ(held(), before);
  EXPECT_EQ(cli({"compare", out}, &err), 0) << err.toStdString();
  EXPECT_EQ(held(), before);

  // The restore recipe: the snapshot of the read puts the control back as it was.
  const QStringList snapshots = SnapshotFiles(SnapshotFolder());
  ASSERT_FALSE(snapshots.isEmpty());
  const QString snapshot = SnapshotFolder() + "/" + snapshots.first();
  EXPECT_EQ(parameterLines(FileBytes(snapshot)), c.stored);
  for (const auto& [num, value] : c.control) sim->setValue(num, num == "103" || num == "104" ? 1 - value : 7);
  EXPECT_EQ(cli({"write-all", snapshot}, &err), 0) << err.toStdString();
  EXPECT_EQ(held(), before);
}

TEST_P(RoundTrip, ThroughTheWindow) {
  const RoundTripCase& c = GetParam();
  control(c);
  makeWindows();
  open(MakersFile(ControlFor(c.dialect)));

  run(form->SpeedButton3);  // read all
  ASSERT_EQ(form3->Label1->text(), kDone);
  clickOk();
  const QString out = root.path() + "/machine.par";
  script.pushPath(out);
  form->SpeedButton7->click();
  EXPECT_EQ(parameterLines(FileBytes(out)), c.stored);

  // The stored file, opened again and written back: the control keeps every value.
  script.pushPath(out);
  form->SpeedButton6->click();
  ASSERT_TRUE(form->Set.FileLoaded);
  const WireValues before = held();
  run(form->SpeedButton1);  // write all
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(lines(), QStringList());
  clickOk();
  EXPECT_EQ(held(), before);
  run(form->SpeedButton5);  // compare
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG SIND IDENTISCH!"));
  clickOk();
  EXPECT_EQ(held(), before);

  // The restore recipe in the window: the snapshot opened and written.
  const QStringList snapshots = SnapshotFiles(SnapshotFolder());
  ASSERT_FALSE(snapshots.isEmpty());
  for (const auto& [num, value] : c.control) sim->setValue(num, num == "103" || num == "104" ? 1 - value : 7);
  script.pushPath(SnapshotFolder() + "/" + snapshots.first());
  form->SpeedButton6->click();
  ASSERT_TRUE(form->Set.FileLoaded);
  run(form->SpeedButton1);
  EXPECT_EQ(form3->Label1->text(), kDone);
  clickOk();
  EXPECT_EQ(held(), before);
}

INSTANTIATE_TEST_SUITE_P(Dialects, RoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

}  // namespace
