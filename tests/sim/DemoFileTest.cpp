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

// Every value survives a write to the control and a read back, in every dialect, so the
// demo never shows a value changed by the trip.
TEST(DemoFile, ValuesSurviveTheWire) {
  ParamFile file;
  ASSERT_TRUE(ReadParamFile(DemoBytes(), &file));
  for (const ParamEntry& e : file.entries) {
    if (e.num == ".  ") continue;
    SCOPED_TRACE(e.num.constData());
    const RowTexts row{e.wert, e.max, e.num};
    const uint16_t want = IntegerParse(MapSwitchText(e.wert));
    for (int kind : {0, 1}) {
      const uint16_t b = SendValueOf(row, kind);
      const QByteArray back = ByteValueText(row, HexDigitChar(b >> 4), HexDigitChar(b));
      EXPECT_EQ(IntegerParse(MapSwitchText(back)), want) << back.constData();
      EXPECT_EQ(IsSwitchText(back), IsSwitchText(e.wert));
    }
    EXPECT_EQ(SendValueOf(row, 2), want);
  }
  SimBehaviour b;
  b.dialect = 1;
  SimControl sim(b);
  QString error;
  ASSERT_TRUE(sim.loadParamFile(PARLIX_DEMO_FILE, &error)) << error.toStdString();
  EXPECT_EQ(sim.value("100"), 40);
  EXPECT_EQ(sim.value("112"), 3);
  EXPECT_EQ(sim.value("108"), 1);
}

}  // namespace
