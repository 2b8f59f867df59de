/*
 * Checks the helpers that build the view's result lines: the blanks between a value and its error
 * text, the dotted difference line, the numeric comparison of stored and received values, and the
 * error and refusal texts. SetUp assigns language 1's texts before each test, so the expected
 * texts are German.
 */
#include <gtest/gtest.h>

#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "link/ResultLines.h"

namespace {

QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

class ResultLines : public ::testing::Test {
 protected:
  void SetUp() override { i18n::AssignStartSlots(texts, 1); }
  i18n::Texts texts;
};

// The digit count of a whole number sets the blanks: one digit gives 16, two give 15, three give
// 14, and four or more give 13. So " 0120" counts as 120 and gets 14.
TEST_F(ResultLines, BlanksBySizeOfTheValue) {
  const std::pair<const char*, int> cases[] = {
      {"    7", 16}, {"   25", 15}, {"  250", 14}, {" 2500", 13}, {"65535", 13},
      {"    9", 16}, {"   10", 15}, {"   99", 15}, {"  100", 14}, {"  999", 14}, {" 1000", 13},
      {"   ON", 16}, {"  OFF", 16}, {"   -5", 16}, {" 0120", 14}, {"99999999999999999999999", 13},
      // No whole number: 16, and no error.
      {" 1,5A", 16}, {"", 16}, {"     ", 16}, {"  1 2", 16}, {"   +", 16}, {"  12x", 16},
  };
  for (const auto& [wert, blanks] : cases) EXPECT_EQ(ErrorLineBlanks(wert), blanks) << wert;
}

TEST_F(ResultLines, DifferenceLine) {
  EXPECT_EQ(DifferenceLine("100", "   25", "   30"),
            "100" + QString(26, QLatin1Char('.')) + "   25" + QString(18, QLatin1Char('.')) + "   30");
  // Table bytes are code page 850.
  EXPECT_EQ(DifferenceLine("1\x84" "1", "  OFF", "   ON").left(3), QString::fromUtf8("1ä1"));
}

// Values compare as numbers, so each of these pairs counts as equal: leading zeros, OFF and 0, ON
// and 1, blanks and 0, and 65535 and -1.
TEST_F(ResultLines, CompareDecision) {
  const struct {
    const char *wert, *received;
    bool differ;
  } cases[] = {
      {"   25", "   30", true}, {"   25", "   25", false}, {" 0120", "  120", false},
      {"  OFF", "   ON", true}, {"  OFF", "  OFF", false}, {" OFF", "    0", false},
      {"   ON", "    1", false}, {"65535", "   -1", false}, {"     ", "    0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValuesDiffer(c.wert, c.received), c.differ) << c.wert << c.received;
}

TEST_F(ResultLines, ErrorLines) {
  // Here the padding follows the last two arguments, not the value: 18 blanks for (0,0) and (1,3),
  // 16 for (2,3) and (2,7), and 12 for (2,2).
  EXPECT_EQ(SingleErrorLine(texts, "100", "   25", 0, 0), "100 =    25" + Blanks(18) + "PARAMETER NICHT VORHANDEN");
  EXPECT_EQ(SingleErrorLine(texts, "100", "   25", 1, 3), "100 =    25" + Blanks(18) + "PARAMETER NICHT VORHANDEN");
  EXPECT_EQ(SingleErrorLine(texts, "100", "   25", 2, 3), "100 =    25" + Blanks(16) + "PARAMETERWERT ZU GROSS");
  EXPECT_EQ(SingleErrorLine(texts, "100", "   25", 2, 7), "100 =    25" + Blanks(16) + QString::fromUtf8("PARAMETERWERT UNZULÄSSIG"));
  EXPECT_EQ(SingleErrorLine(texts, "100", "   25", 2, 2), "100 =    25" + Blanks(12) + "PARAMETERWERT ZU KLEIN");
  // AllErrorLine pads by the value instead, as ErrorLineBlanks does: "  250" gets 14 and " 2500"
  // gets 13.
  EXPECT_EQ(AllErrorLine(texts, "100", "  250", 2, 2), "100 =   250" + Blanks(14) + "PARAMETERWERT ZU KLEIN");
  EXPECT_EQ(AllErrorLine(texts, "100", " 2500", 0, 0), "100 =  2500" + Blanks(13) + "PARAMETER NICHT VORHANDEN");
  EXPECT_EQ(RefusalLine(texts, 4), "STEUERUNG IST IM PROGRAMMIER MODUS!");
  EXPECT_EQ(RefusalLine(texts, 5), "BITTE NAHT BEENDEN!");
}

TEST_F(ResultLines, ErrorNumberWithoutTextInEachLanguage) {
  const std::pair<int, const char*> cases[] = {
      {1, "FEHLER 10"}, {2, "ERROR 10"}, {3, "ERREUR 10"}, {4, "ERRORE 10"}, {5, "ERROR 10"}};
  for (const auto& [lang, text] : cases) {
    i18n::AssignStartSlots(texts, lang);
    EXPECT_EQ(RefusalText(texts, 10), QString::fromUtf8(text)) << lang;
  }
  // The loop leaves language 5 assigned, so language 1 is restored before the German checks below.
  // A default Texts yields the bare number.
  i18n::AssignStartSlots(texts, 1);
  EXPECT_EQ(RefusalText(texts, 0), "FEHLER 0");
  EXPECT_EQ(RefusalText(texts, -1), "FEHLER ?");
  EXPECT_EQ(AllErrorLine(texts, "100", "    7", 2, 6), "100 =     7" + Blanks(16) + "FEHLER 6");
  EXPECT_EQ(RefusalText(i18n::Texts(), 10), "10");
}

}  // namespace
