/*
 * Checks that FormatValueCell trims only blanks and right-aligns a value in five characters, in
 * its byte and its text form alike, so the grid shows what storing writes back. It also checks
 * that FindEntry returns the first exact number match, and that heading rows count as entries.
 */
#include <gtest/gtest.h>

#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

TEST(ValueCell, RightAlignedInFive) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "    7"},     {"  7  ", "    7"}, {"25", "   25"},   {"250", "  250"},
      {"2550", " 2550"},  {"12345", "12345"}, {"", ""},         {"     ", ""},
      {"   ON", "   ON"}, {"OFF", "  OFF"},   {" ON", "   ON"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(FormatValueCell(QByteArray(in)), QByteArray(out)) << in;
    EXPECT_EQ(FormatValueCell(QString(in)), QString(out)) << in;
  }
}

TEST(ValueCell, OnlyBlanksAreTrimmed) {
  // Other bytes belong to the value: the grid cell is what storing writes back.
  const std::pair<QByteArray, QByteArray> cases[] = {
      {"\t7", "   \t7"}, {" 12\r", "  12\r"}, {"\xff" "250 ", " \xff" "250"}, {"\n", "    \n"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(FormatValueCell(in), out) << in.toHex().constData();
    EXPECT_EQ(FormatValueCell(platform::DecodeCp850(in)), platform::DecodeCp850(out))
        << in.toHex().constData();
  }
}

TEST(ParamTable, FindEntryFirstExactMatch) {
  ParameterSet set;
  // ListEnd 5 puts the entries in rows 1 to 3.
  set.ListEnd = 5;  // three entries
  set.ParNum[1] = ".  ";
  set.ParNum[2] = "111";
  set.ParNum[3] = "111";
  EXPECT_EQ(set.FindEntry("111"), 2);
  EXPECT_EQ(set.FindEntry("11 "), 0);
  EXPECT_TRUE(set.IsHeadingRow(1));
  EXPECT_EQ(set.EntryCount(), 3);
}
