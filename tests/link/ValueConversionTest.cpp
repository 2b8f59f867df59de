#include <gtest/gtest.h>

#include "support/LinkTestUtil.h"
#include "link/LinkState.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"
#include "support/TestRows.h"

namespace {

TEST(ValueConversion, IntegerParse) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"", 0},         {"   ", 0},     {"  120", 120}, {" 0450", 450}, {"12x4", 12},
      {"+7", 7},       {"-1", 65535},  {" -10", 65526}, {"65535", 65535}, {"65536", 0},
      {" 4 5", 4},     {"abc", 0},     {"#111", 0},    {"- 5", 0},     {"99999", 34463},
  };
  for (const auto& [text, v] : cases) EXPECT_EQ(IntegerParse(text), v) << text;
}

TEST(ValueConversion, SwitchMappingAndLimitClass) {
  const std::pair<const char*, const char*> map[] = {
      {" OFF", "0"}, {"  OFF", "0"}, {"  ON", "1"}, {"   ON", "1"},
      {"ON", "ON"},  {" ON", " ON"}, {"OFF", "OFF"}, {"    OFF", "    OFF"}, {"  120", "  120"},
  };
  for (const auto& [in, out] : map) {
    EXPECT_EQ(MapSwitchText(in), QByteArray(out)) << in;
    EXPECT_EQ(IsSwitchText(in), QByteArray(in) != out) << in;
  }
  const std::pair<const char*, uint16_t> limits[] = {
      {"   ON", 1}, {"  OFF", 0}, {"2550", 2550}, {"  255", 255}, {"#111", 0}, {" #105", 0},
  };
  for (const auto& [m, cls] : limits) EXPECT_EQ(LimitClass(m), cls) << m;
}

struct SendCase : NamedRow {
  RowTexts row;
  int kind;
  uint16_t wire;
};

const SendCase kSends[] = {
      {"class 256..2550 divides by 10", {"  120", "2550", "100"}, 0, 12},
      {"kind 1 scales like kind 0", {"  120", "2550", "100"}, 1, 12},
      {"class above 2550 divides by 100", {" 4500", "9900", "100"}, 0, 45},
      {"class 0..255 sends the value", {"  200", "  255", "100"}, 0, 200},
      {"leading zero", {" 0120", "2550", "100"}, 1, 12},
      {"switch ON", {"   ON", "   ON", "100"}, 0, 1},
      {"switch OFF", {"  OFF", "   ON", "100"}, 1, 0},
      {"editor switch ON", {"  ON", "   ON", "100"}, 1, 1},
      {"#111 limit divides by 100", {"  300", "#111", "100"}, 0, 3},
      {" #111 limit divides by 100", {"  300", " #111", "100"}, 1, 3},
      {"other # limit sends the value", {"  250", " #105", "100"}, 1, 250},
      {"parameter 261", {"  120", "  250", "261"}, 0, 12},
      {"parameter 180 is not scaled", {"  200", "2550", "180"}, 0, 200},
      {"parameter 197 is not scaled", {"  200", "9900", "197"}, 1, 200},
      {"only the low byte goes out", {"  300", "  255", "100"}, 0, 44},
      // The divisions drop the remainder: nothing is rounded up.
      {"class 2550 drops the remainder of 125", {"  125", "2550", "100"}, 0, 12},
      {"class 2550 drops the remainder of 129", {"  129", "2550", "100"}, 1, 12},
      {"class 9900 drops the remainder of 4550", {" 4550", "9900", "100"}, 0, 45},
      {"class 9900 drops the remainder of 4599", {" 4599", "9900", "100"}, 1, 45},
      {"#111 drops the remainder of 399", {"  399", "#111", "100"}, 0, 3},
      {"parameter 261 drops the remainder of 129", {"  129", "  250", "261"}, 0, 12},
      {"parameter 261 in class 2550 drops both remainders", {" 1299", "2550", "261"}, 1, 12},
      {"kind 2 sends the value unscaled", {" 1500", "9900", "100"}, 2, 1500},
      {"kind 2 ignores #111", {"  300", "#111", "100"}, 2, 300},
      {"kind 2 ignores 261", {"  120", "  250", "261"}, 2, 120},
      {"kind 2 five digits", {"65535", "65535", "100"}, 2, 65535},
      {"kind 2 negative wraps", {"   -1", "  100", "100"}, 2, 65535},
      // Dialect 2 maps switches like the other dialects: ON must not go out as 0.
      {"kind 2 switch ON", {"   ON", "   ON", "100"}, 2, 1},
      {"kind 2 editor switch ON", {"  ON", "   ON", "100"}, 2, 1},
      {"kind 2 switch OFF", {"  OFF", "   ON", "100"}, 2, 0},
};

class ValueConversionSend : public testing::TestWithParam<SendCase> {};

TEST_P(ValueConversionSend, GivesTheValueSent) {
  const SendCase& c = GetParam();
  EXPECT_EQ(SendValueOf(c.row, c.kind), c.wire);
}

INSTANTIATE_TEST_SUITE_P(, ValueConversionSend, testing::ValuesIn(kSends), RowName());

TEST(ValueConversion, SendValueOfReadsTheSetsRow) {
  ParameterSet set;
  set.ParWert[7] = " 4500";
  set.ParMax[7] = "9900";
  set.ParNum[7] = "100";
  EXPECT_EQ(SendValueOf(set, 7, 0), 45);
  EXPECT_EQ(SendValueOf(set, 7, 2), 4500);
  EXPECT_EQ(ByteValueText(set, 7, '2', 'D'), " 4500");
  set.ParWert[7] = set.ParMax[7] = set.ParNum[7] = QByteArray();
  EXPECT_EQ(SendValueOf(set, -1, 0), 0);
  EXPECT_EQ(SendValueOf(set, kTableSlots, 0), 0);
}

struct ByteTextCase : NamedRow {
  RowTexts row;
  char h, l;
  const char* text;
};

const ByteTextCase kByteTexts[] = {
      // Class formats with the byte 45 (5 where the class holds one digit).
      {"class 0..10", {"    1", "   10", "100"}, '0', '5', "    5"},
      {"class 11..99", {"    1", "   99", "100"}, '2', 'D', "   45"},
      {"class 100..255", {"    1", "  255", "100"}, '2', 'D', "  045"},
      {"class 256..1000", {"    1", " 1000", "100"}, '2', 'D', "  450"},
      {"class 1001..2550", {"    1", "2550", "100"}, '2', 'D', " 0450"},
      {"class 2551 and above", {"    1", "9900", "100"}, '2', 'D', " 4500"},
      {"parameter 121", {"    1", "  255", "121"}, '2', 'D', " 4500"},
      {"parameter 180", {"    1", "2550", "180"}, '2', 'D', "  045"},
      {"parameter 197", {"    1", "9900", "197"}, '2', 'D', "  045"},
      {"parameter 204", {"    1", "   10", "204"}, '2', 'D', "  045"},
      {"parameter 213", {"    1", "2550", "213"}, '2', 'D', "  045"},
      {"parameter 261", {"    1", "  250", "261"}, '2', 'D', "  450"},
      {"byte 12 in class 2550", {"  120", "2550", "100"}, '0', 'C', " 0120"},
      {"byte 45 in class 9900", {" 4500", "9900", "100"}, '2', 'D', " 4500"},
      {"parameter 261 reads 12", {"  120", "  250", "261"}, '0', 'C', "  120"},
      {"parameter 180 reads 200", {"  200", "2550", "180"}, 'C', '8', "  200"},
      {"byte 0 in class 2551", {"    0", "9900", "100"}, '0', '0', " 0000"},
      {"switch OFF receives 1", {"  OFF", "   ON", "100"}, '0', '1', "   ON"},
      {"switch ON receives 0", {"   ON", "   ON", "100"}, '0', '0', "  OFF"},
      {"editor switch receives 1", {" OFF", "   ON", "100"}, '0', '1', "   ON"},
      {"switch ignores the high digit", {"  ON", "   ON", "100"}, 'F', '1', "   ON"},
      {"lower-case digits", {"    1", "  255", "100"}, 'c', '8', "  200"},
      // Bytes the fixed format cannot hold keep their full value in the row's scale.
      {"class 0..10 reads 45 as 45", {"    1", "   10", "100"}, '2', 'D', "   45"},
      {"class 0..10 reads 10", {"    1", "    9", "100"}, '0', 'A', "   10"},
      {"class 11..99 reads 150", {"    1", "   99", "100"}, '9', '6', "  150"},
      {"class 256..1000 reads 150", {"    1", " 1000", "100"}, '9', '6', " 1500"},
      {"class 2551 reads 200", {"    1", "9900", "100"}, 'C', '8', "20000"},
      {"parameter 121 reads 255", {"    1", "  255", "121"}, 'F', 'F', "25500"},
      {"parameter 261 reads 120", {"    1", "  250", "261"}, '7', '8', " 1200"},
      {"other # limit reads 250", {"    1", " #105", "100"}, 'F', 'A', "  250"},
      // #111 rows are sent in hundreds, so they read back in hundreds.
      {"#111 reads 3 as 300", {"  300", "#111", "100"}, '0', '3', "  300"},
      {" #111 reads 3 as 300", {"  300", " #111", "100"}, '0', '3', "  300"},
      {"#111 reads 255", {"  300", "#111", "100"}, 'F', 'F', "25500"},
      // A switch that receives neither 0 nor 1 keeps the number.
      {"switch receives 2", {"  OFF", "   ON", "100"}, '0', '2', "    2"},
      {"switch receives 0x17", {"   ON", "   ON", "100"}, '1', '7', "   23"},
      {"non-hex digit", {"    1", "  255", "100"}, 'G', '1', ""},
      {"non-hex digit in a switch row", {"  OFF", "   ON", "100"}, '0', ' ', ""},
};

class ValueConversionByteText : public testing::TestWithParam<ByteTextCase> {};

TEST_P(ValueConversionByteText, GivesTheText) {
  const ByteTextCase& c = GetParam();
  EXPECT_EQ(ByteValueText(c.row, c.h, c.l), QByteArray(c.text));
}

INSTANTIATE_TEST_SUITE_P(, ValueConversionByteText, testing::ValuesIn(kByteTexts), RowName());

// A value read from the control and written back unchanged gives the same byte, for every
// byte, in every row whose receiving and sending scales agree.
TEST(ValueConversion, ReadThenWriteGivesTheSameByte) {
  const RowTexts rows[] = {
      {"    1", "    9", "100"}, {"    1", "   10", "100"}, {"    1", "   99", "100"},
      {"    1", "  255", "100"}, {"    1", "  256", "100"}, {"    1", " 1000", "100"},
      {"    1", "2550", "100"},  {"    1", "2551", "100"},  {"    1", "9900", "100"},
      {"    1", "#111", "100"},  {"    1", " #111", "100"}, {"    1", " #105", "100"},
      {"    1", "  250", "261"}, {"    1", "2550", "180"},  {"    1", "9900", "197"},
      {"    1", "9900", "121"},  {"    1", "  255", "204"},
  };
  for (const RowTexts& r : rows) {
    for (int b = 0; b < 256; ++b) {
      const QByteArray text = ByteValueText(r, HexDigitChar(b >> 4), HexDigitChar(b));
      ASSERT_EQ(text.size(), 5) << r.max.constData() << " " << r.num.constData() << " " << b;
      EXPECT_EQ(SendValueOf({text, r.max, r.num}, 1), b) << r.max.constData() << " " << r.num.constData() << " " << text.constData();
    }
  }
}

struct ReceivedCase : NamedRow {
  ReplyClass cls;
  const char* reply;
  RowTexts row;
  int kind;
  const char* text;
};

const char* const kV25 = "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA";
const char* const kShort25 = "01 F0 02 50 31 30 30 3D 31 39 03 A5";
const RowTexts kPlain{"    1", "  255", "100"};

const ReceivedCase kReceived[] = {
      {"Value4 05DC", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 35 44 43 03 A0", kPlain, 2, " 1500"},
      {"Value3 5DC", ReplyClass::Value3, "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90", kPlain, 2, " 1500"},
      {"Value4 lower case", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 35 64 63 03 A0", kPlain, 2, " 1500"},
      {"Value4 FFFF", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 46 46 46 46 03 A2", kPlain, 2, "65535"},
      {"Value1", ReplyClass::Value1, "01 FF 02 50 46 46 31 30 30 3D 37 03 95", kPlain, 1, "    7"},
      {"Value2 kind 2 is decimal", ReplyClass::Value2, kV25, {"    1", "2550", "100"}, 2, "   25"},
      {"Value2 kind 0 is decimal", ReplyClass::Value2, kV25, {"    1", "2550", "100"}, 0, "   25"},
      {"Value2 kind 1 goes by the row", ReplyClass::Value2, kV25, {"    1", "2550", "100"}, 1, " 0250"},
      {"Value2 kind 1 switch", ReplyClass::Value2, "01 FF 02 50 46 46 31 30 30 3D 30 31 03 A3", {"  OFF", "   ON", "100"}, 1, "   ON"},
      {"ValueShort kind 0", ReplyClass::ValueShort, kShort25, kPlain, 0, "  025"},
      {"ValueShort class 9900", ReplyClass::ValueShort, kShort25, {" 4500", "9900", "100"}, 0, " 2500"},
      // A late dialect-0 reply takes its digits from its own offsets in every dialect.
      {"ValueShort kind 1", ReplyClass::ValueShort, kShort25, kPlain, 1, "  025"},
      {"ValueShort kind 2", ReplyClass::ValueShort, kShort25, kPlain, 2, "  025"},
      {"Positive has no value", ReplyClass::Positive, "01 FF 02 24", kPlain, 1, ""},
      {"Nothing has no value", ReplyClass::Nothing, kV25, kPlain, 1, ""},
      {"class that the buffer does not hold", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 31", kPlain, 2, ""},
      {"non-hex digit", ReplyClass::Value3, "01 FF 02 50 46 46 31 30 30 3D 35 5A 43 03 90", kPlain, 2, ""},
      // A switch row (limits OFF .. ON) told as 0 or 1 is stored as its switch text, in
      // every dialect, whatever the PC held before; another number stays a number.
      {"switch row, kind 2 gives 1", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 31 03 A3", {"  OFF", "   ON", "100"}, 2, "   ON"},
      {"switch row, kind 2 gives 0", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 30 03 A2", {"   ON", "   ON", "100"}, 2, "  OFF"},
      {"switch row holding 1, kind 2", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 31 03 A3", {"    1", "   ON", "100"}, 2, "   ON"},
      {"switch row, kind 2 gives 2", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 32 03 A0", {"  OFF", "   ON", "100"}, 2, "    2"},
      {"switch row, kind 0 Value2", ReplyClass::Value2, "01 FF 02 50 46 46 31 30 30 3D 30 31 03 A3", {"  OFF", "   ON", "100"}, 0, "   ON"},
      {"switch row holding 1, kind 1", ReplyClass::Value2, "01 FF 02 50 46 46 31 30 30 3D 30 31 03 A3", {"    1", "   ON", "100"}, 1, "   ON"},
      {"switch row holding 0, kind 0 short", ReplyClass::ValueShort, "01 F0 02 50 31 30 30 3D 30 31 03 AC", {"    0", "   ON", "100"}, 0, "   ON"},
      {"switch row with narrow limits", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 31 03 A3", {"  OFF", " ON", "100"}, 2, "   ON"},
      {"limits 0 .. 1 stay numbers", ReplyClass::Value4, "01 FF 02 50 46 46 31 30 30 3D 30 30 30 31 03 A3", {"    0", "    1", "100"}, 2, "    1"},
};

class ValueConversionReceived : public testing::TestWithParam<ReceivedCase> {};

TEST_P(ValueConversionReceived, GivesTheStoredText) {
  const ReceivedCase& c = GetParam();
  EXPECT_EQ(ReceivedValueText(c.cls, Hex(c.reply), c.row, c.kind), QByteArray(c.text));
}

INSTANTIATE_TEST_SUITE_P(, ValueConversionReceived, testing::ValuesIn(kReceived), RowName());

TEST(ValueConversion, PadValueText) {
  const std::pair<const char*, const char*> cases[] = {
      {"65535", "65535"}, {"7", "    7"}, {"25", "   25"}, {"250", "  250"},
      {"1500", " 1500"},  {"", ""},        {"123456", "123456"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PadValueText(in), QByteArray(out)) << in;
}

// What a read stores for a wire value, through the reply each dialect's control sends.
TEST(ValueConversion, ReceivedWireText) {
  EXPECT_EQ(ReceivedWireText({"  120", "2550", "100"}, 0, 12), " 0120");
  EXPECT_EQ(ReceivedWireText({"  120", "2550", "100"}, 1, 12), " 0120");
  EXPECT_EQ(ReceivedWireText({" 4500", "9900", "100"}, 1, 45), " 4500");
  EXPECT_EQ(ReceivedWireText({"  OFF", "   ON", "100"}, 1, 1), "   ON");
  EXPECT_EQ(ReceivedWireText({"  120", "2550", "100"}, 2, 1500), " 1500");
  EXPECT_EQ(ReceivedWireText({"  120", "2550", "100"}, 2, 65535), "65535");
}

struct WritableCase : NamedRow {
  const char* num;
  const char* max;
  const char* min;
  QByteArray wert;
  int dialect;          // the confirmed dialect; -1 for none confirmed yet
  std::string problem;  // empty: writable
};

const char kSwitchHint[] = "; a switch is written \"   ON\", \"  OFF\", \"  ON\" or \" OFF\")";
const std::string kOnOff = std::string("(limits OFF .. ON") + kSwitchHint;
const std::string kOn = "100 = \"ON\" " + kOnOff;
const std::string kSpacedOn = "100 = \" ON\" " + kOnOff;

// A value is written only when the control will hold exactly what it means: 0 or 1 for a
// switch text, else its number, within the row's limits, and it goes out in every dialect
// the write may speak and reads back as the same meaning.
const WritableCase kWritable[] = {
      // The switch texts of the conversion, and spellings that only look like them (they
      // would go out as 0): the message says which spellings a switch takes.
      {"   ON", "100", "   ON", "  OFF", "   ON", -1, ""},
      {"  OFF", "100", "   ON", "  OFF", "  OFF", -1, ""},
      {"editor ON", "100", "   ON", "  OFF", "  ON", -1, ""},
      {"editor OFF", "100", "   ON", "  OFF", " OFF", -1, ""},
      {"ON", "100", "   ON", "  OFF", "ON", -1, kOn},
      {" ON", "100", "   ON", "  OFF", " ON", 1, kSpacedOn},
      {"ON in dialect 2", "100", "   ON", "  OFF", " ON", 2, kSpacedOn},
      {"OFF", "100", "   ON", "  OFF", "OFF", 1, "100 = \"OFF\" " + kOnOff},
      {"ON with a blank behind", "100", "   ON", "  OFF", " ON ", 1, "100 = \" ON \" " + kOnOff},
      {"on", "100", "   ON", "  OFF", "   on", 1, "100 = \"   on\" " + kOnOff},
      {"on in a numeric row", "100", "  255", "    0", "   on", 1, (std::string("100 = \"   on\" (limits 0 .. 255") + kSwitchHint)},
      // A switch row told as a number: what it means to the control is within OFF .. ON.
      {"1 in a switch row", "100", "   ON", "  OFF", "    1", -1, ""},
      {"0 in a switch row in dialect 2", "100", "   ON", "  OFF", "    0", 2, ""},
      {"2 in a switch row", "100", "   ON", "  OFF", "    2", -1, "100 = \"    2\" " + kOnOff},
      // A switch text means 0 or 1 to the control, which the row's limits must allow.
      {"OFF below a minimum of 10", "105", "   99", "   10", "  OFF", -1, "105 = \"  OFF\" (limits 10 .. 99; OFF is 0)"},
      {"OFF below a minimum of 10 in dialect 2", "105", "   99", "   10", "  OFF", 2, "105 = \"  OFF\" (limits 10 .. 99; OFF is 0)"},
      {"ON above a maximum of 0", "105", "    0", "    0", "   ON", 2, "105 = \"   ON\" (limits 0 .. 0; ON is 1)"},
      {"ON within 0 .. 1", "105", "    1", "    0", "   ON", -1, ""},
      // A switch in a row of tens goes out as 0: OFF.
      {"ON in a row of tens", "100", " 2550", "    0", "   ON", 1, "100 = \"   ON\" (dialect 1 would make it 0; ON is 1)"},
      // The largest byte of the unscaled rows, and one past it (out as its low byte).
      {"255 in dialect 0", "180", " 2550", "    0", "  255", 0, ""},
      {"256 in dialect 0", "180", " 2550", "    0", "  256", 0, "180 = \"  256\" (dialect 0 would make it 0)"},
      {"255 in dialect 1", "180", " 2550", "    0", "  255", 1, ""},
      {"300 in dialect 1 goes out as 44", "180", " 2550", "    0", "  300", 1, "180 = \"  300\" (dialect 1 would make it 44)"},
      {"300 in dialect 2", "180", " 2550", "    0", "  300", 2, ""},
      // Rows in tens and hundreds: the largest byte, one past it, and a digit the byte drops.
      {"2550 in tens", "100", " 2550", "    0", " 2550", 1, ""},
      {"305 in tens", "100", " 2550", "    0", "  305", 1, "100 = \"  305\" (dialect 1 would make it 300)"},
      {"25500 in hundreds", "100", "65535", "    0", "25500", 1, ""},
      {"25600 in hundreds", "100", "65535", "    0", "25600", 1, "100 = \"25600\" (dialect 1 would make it 0)"},
      {"#111 row in hundreds", "112", " #111", "  200", "  300", 1, ""},
      // The largest value of dialect 2, and past it (70000 would go out as 4464).
      {"65535 in dialect 2", "100", "99999", "    0", "65535", 2, ""},
      {"65536 in dialect 2", "100", "99999", "    0", "65536", 2, "100 = \"65536\" (dialect 2 would make it 0)"},
      {"70000 in dialect 2", "100", "99999", "    0", "70000", 2, "100 = \"70000\" (dialect 2 would make it 4464)"},
      // Before the dialect is known the control line's counts (here dialect 2): 1234 is whole
      // only in 16 bits, and a dialect-1 line checks the byte.
      {"1234 in dialect 2", "100", " 9999", "    0", " 1234", 2, ""},
      {"1234 unconfirmed", "100", " 9999", "    0", " 1234", -1, ""},
      {"1234 in dialect 1", "100", " 9999", "    0", " 1234", 1, "100 = \" 1234\" (dialect 1 would make it 1200)"},
      {"1200 in dialect 0", "100", " 9999", "    0", " 1200", 0, ""},
      {"70000 unconfirmed", "100", "99999", "    0", "70000", -1, "100 = \"70000\" (dialect 2 would make it 4464)"},
      // Within the limits, but the wire changes it: the reason given is what it would become.
      {"12 in row 121 reads back in hundreds", "121", "  255", "    0", "   12", 1, "121 = \"   12\" (dialect 1 would make it 1200)"},
      {"-50 in dialect 1", "120", "  100", " -100", "  -50", 1, "120 = \"  -50\" (dialect 1 would make it 206)"},
      // A NUL inside would go out as the digits before it; the message shows it.
      {"NUL inside", "100", "  255", "    0", QByteArray("  1\0" "2", 5), -1, "100 = \"  1\\x002\" (limits 0 .. 255)"},
      {"NUL inside in dialect 2", "100", "  255", "    0", QByteArray("  1\0" "2", 5), 2, "100 = \"  1\\x002\" (limits 0 .. 255)"},
      {"NUL behind", "100", "  255", "    0", QByteArray("   1\0", 5), 2, "100 = \"   1\\x00\" (limits 0 .. 255)"},
      {"tab inside", "100", "  255", "    0", "  1\t2", 2, "100 = \"  1\\x092\" (limits 0 .. 255)"},
      // No whole number within the limits, as before.
      {"abc", "100", "  255", "    0", "  abc", 2, "100 = \"  abc\" (limits 0 .. 255)"},
      {"above the limit", "100", "  255", "    0", "  256", 2, "100 = \"  256\" (limits 0 .. 255)"},
      {"empty", "100", "  255", "    0", "", 2, "100 = \"\" (limits 0 .. 255)"},
      {"plain number", "100", "  255", "    0", "   25", -1, ""},
};

class ValueConversionWritable : public testing::TestWithParam<WritableCase> {};

TEST_P(ValueConversionWritable, FollowsTheConversion) {
  ParameterSet set;
  const WritableCase& c = GetParam();
  set.ParNum[1] = c.num;
  set.ParMax[1] = c.max;
  set.ParMin[1] = c.min;
  set.ParWert[1] = c.wert;
  // Parameter 111, which "#111" limits follow.
  set.ParNum[2] = "111";
  set.ParMax[2] = " 9900";
  set.ParWert[2] = " 4000";
  set.ListEnd = 4;
  LinkSession link;
  link.KindConfirmed = c.dialect >= 0;
  link.LinkKind = c.dialect >= 0 ? c.dialect : 0;
  EXPECT_EQ(UnwritableValue(set, 1, WriteKind(link, QStringLiteral("DA220"))).toStdString(), c.problem);
}

INSTANTIATE_TEST_SUITE_P(, ValueConversionWritable, testing::ValuesIn(kWritable), RowName());

}  // namespace
