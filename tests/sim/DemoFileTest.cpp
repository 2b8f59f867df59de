#include <gtest/gtest.h>

#include <QFile>
#include <map>

#include "link/ValueConversion.h"
#include "params/ParamFile.h"
#include "sim/SimControl.h"

namespace {

QByteArray DemoBytes() {
  QFile f(PARLIX_DEMO_FILE);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << PARLIX_DEMO_FILE;
  return f.readAll();
}

TEST(DemoFile, IsAPlausibleParameterSet) {
  const QByteArray bytes = DemoBytes();
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
  EXPECT_TRUE(bytes.contains('\x9a'));  // Ü in code page 850
  ParamFile file;
  ParamFileError error;
  ASSERT_TRUE(ReadParamFile(bytes, &file, &error)) << error.describe().toStdString();
  EXPECT_EQ(file.layout, '#');
  EXPECT_EQ(KindForDesignation(QString::fromLatin1(file.control)), 1);
  EXPECT_FALSE(file.memo.empty());

  std::map<QByteArray, const ParamEntry*> byNumber;
  int params = 0, headings = 0, switches = 0, followers = 0, comments = 0;
  for (const ParamEntry& e : file.entries) {
    if (e.num == ".  ") {
      ++headings;
      continue;
    }
    ++params;
    EXPECT_EQ(byNumber.count(e.num), 0u) << "twice: " << e.num.constData();
    byNumber[e.num] = &e;
  }
  for (const QByteArray& c : file.comments) comments += !c.isEmpty();
  for (const ParamEntry& e : file.entries) {
    if (e.num == ".  ") continue;
    SCOPED_TRACE(e.num.constData());
    EXPECT_EQ(e.wert.size(), 5);
    EXPECT_EQ(e.max.size(), e.min.size());
    if (IsSwitchText(e.wert)) {
      ++switches;
      EXPECT_EQ(e.max, "   ON");
      EXPECT_EQ(e.min, "  OFF");
      continue;
    }
    // Within its limits; a "#" limit is the value of the parameter it names.
    int max = e.max.trimmed().toInt();
    if (e.max.trimmed().startsWith('#')) {
      ++followers;
      const auto ref = byNumber.find(e.max.trimmed().mid(1));
      ASSERT_NE(ref, byNumber.end());
      max = ref->second->wert.trimmed().toInt();
    }
    const int v = e.wert.trimmed().toInt();
    EXPECT_GE(v, e.min.trimmed().toInt());
    EXPECT_LE(v, max);
  }
  EXPECT_GE(params, 90);
  EXPECT_LE(params, 120);
  EXPECT_GE(headings, 3);
  EXPECT_GE(switches, 10);
  EXPECT_GE(followers, 1);
  EXPECT_GE(comments, 3);
}

// The demo's rows of every kind with what a control holds for them and what a read stores
// from that, worked out by hand from the conversion's tables: the guard of the program's
// conversion (both ways) and of the simulated control's own values, neither checked
// against the other.
struct DemoWire {
  const char* num;
  uint16_t byte;      // dialects 0 and 1
  uint16_t word;      // dialect 2
  const char* read1;  // what a read stores in dialects 0 and 1 ...
  const char* read2;  // ... and in dialect 2
};

const DemoWire kDemoWire[] = {
    {"100", 40, 4000, " 4000", " 4000"},   // 9900: hundreds
    {"101", 18, 180, " 0180", "  180"},    // 2550: tens
    {"107", 2, 2, "   02", "    2"},       // 99: the byte itself
    {"108", 1, 1, "   ON", "   ON"},       // a switch
    {"112", 3, 300, "  300", "  300"},     // #111: hundreds
    {"113", 15, 1500, " 1500", " 1500"},
    {"121", 35, 3500, " 3500", " 3500"},   // 121 reads in hundreds
    {"130", 18, 180, "  180", "  180"},    // 359: tens
    {"148", 40, 40, "  040", "   40"},     // 255
    {"152", 15, 150, " 0150", "  150"},
    {"158", 25, 25, "   25", "   25"},
    {"180", 30, 30, "  030", "   30"},     // 180 is never scaled
    {"197", 8, 8, "  008", "    8"},
    {"204", 5, 5, "  005", "    5"},
    {"213", 100, 100, "  100", "  100"},
    {"261", 12, 120, "  120", "  120"},    // 261 sends in tens
};

// Every value survives a write to the control and a read back, in every dialect, so the
// demo never shows a value changed by the trip.
TEST(DemoFile, ValuesSurviveTheWire) {
  ParamFile file;
  ASSERT_TRUE(ReadParamFile(DemoBytes(), &file));
  std::map<QByteArray, const ParamEntry*> byNumber;
  for (const ParamEntry& e : file.entries) byNumber[e.num] = &e;
  for (int dialect : {0, 1, 2}) {
    SimBehaviour b;
    b.dialect = dialect;
    SimControl sim(b);
    QString error;
    ASSERT_TRUE(sim.loadParamFile(PARLIX_DEMO_FILE, &error)) << error.toStdString();
    for (const DemoWire& w : kDemoWire) {
      SCOPED_TRACE(std::string(w.num) + " in dialect " + std::to_string(dialect));
      ASSERT_EQ(byNumber.count(w.num), 1u);
      const ParamEntry& e = *byNumber[w.num];
      const RowTexts row{e.wert, e.max, e.num};
      const uint16_t wire = dialect == 2 ? w.word : w.byte;
      EXPECT_EQ(sim.value(e.num), wire) << "the simulated control";
      EXPECT_EQ(SendValueOf(row, dialect), wire) << "the program's send";
      EXPECT_EQ(ReceivedWireText(row, dialect, wire).toStdString(), dialect == 2 ? w.read2 : w.read1)
          << "the program's read";
    }
  }
}

}  // namespace
