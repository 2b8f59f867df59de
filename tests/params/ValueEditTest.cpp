// What leaving the value field stores, and which comment text reaches the table.
#include <gtest/gtest.h>

#include <vector>

#include "params/ParameterSet.h"
#include "params/ValueEdit.h"

namespace {

struct Entry {
  QByteArray num, max, min, wert;
};

void SetTable(ParameterSet& set, const std::vector<Entry>& entries) {
  // All four columns are cleared in every slot so that no row past the given entries holds a
  // number or limit.
  for (int i = 0; i < kTableSlots; ++i) set.ParNum[i] = set.ParMax[i] = set.ParMin[i] = set.ParWert[i] = {};
  for (size_t i = 0; i < entries.size(); ++i) {
    set.ParNum[i + 1] = entries[i].num;
    set.ParMax[i + 1] = entries[i].max;
    set.ParMin[i + 1] = entries[i].min;
    set.ParWert[i + 1] = entries[i].wert;
  }
  // ListEnd is two past the last entry row, as the table walk expects.
  set.ListEnd = static_cast<int>(entries.size()) + 2;
}

// The field is trimmed of blanks and compared case-sensitively with ON and OFF; a match is stored
// as a four-character right-aligned word, any other text stores the previous cell unchanged, and a
// blank field stores nothing.
TEST(SwitchValue, OnAndOffSpellingsEmptyFieldAndAnythingElse) {
  const QString previous = "  OFF";
  const std::pair<const char*, const char*> stored[] = {
      {"  ON", "  ON"}, {" ON", "  ON"}, {"ON", "  ON"}, {"ON ", "  ON"}, {" ON ", "  ON"},
      {"ON  ", "  ON"}, {" OFF", " OFF"}, {"OFF", " OFF"}, {"OFF ", " OFF"},
      // neither ON nor OFF: the value stays what the cell showed
      {"OF", "  OFF"}, {"ONN", "  OFF"}, {"O N", "  OFF"}, {"XY", "  OFF"}, {"on", "  OFF"},
  };
  for (const auto& [field, value] : stored) {
    const ValueEdit e = EditSwitchValue(field, previous);
    EXPECT_EQ(e.outcome, ValueEdit::Store) << field;
    EXPECT_EQ(e.cell, value) << field;
    EXPECT_EQ(e.parWert, value) << field;
  }
  for (const char* blank : {"", "   ", "    "})
    EXPECT_EQ(EditSwitchValue(blank, previous).outcome, ValueEdit::Nothing) << '"' << blank << '"';
}

// Limits are inclusive: with max 20 and min 10, 9 and 21 are refused; the cell is right-aligned in
// five while the value holds the digits trimmed. "00015" keeps its zeros, and "1 5" is no number,
// so it gives Nothing rather than Refused.
TEST(NumericValue, BothLimitsInclusiveCellRightAlignedValueWithoutBlanks) {
  ParameterSet set;
  SetTable(set, {{"101", "   20", "   10", "   15"}});
  struct Case {
    const char* field;
    ValueEdit::Outcome outcome;
    const char* cell;
    const char* wert;
  };
  const Case cases[] = {
      {"10", ValueEdit::Store, "   10", "10"},
      {"20", ValueEdit::Store, "   20", "20"},
      {"15", ValueEdit::Store, "   15", "15"},
      {" 15  ", ValueEdit::Store, "   15", "15"},
      {"00015", ValueEdit::Store, "00015", "00015"},
      {"9", ValueEdit::Refused, "", ""},
      {"21", ValueEdit::Refused, "", ""},
      {"7", ValueEdit::Refused, "", ""},
      {"99999", ValueEdit::Refused, "", ""},
      {"", ValueEdit::Nothing, "", ""},
      {"   ", ValueEdit::Nothing, "", ""},
      {"1 5", ValueEdit::Nothing, "", ""},
  };
  for (const Case& c : cases) {
    // The last argument is the row of the entry being edited.
    const ValueEdit e = EditNumericValue(set, c.field, 1);
    EXPECT_EQ(e.outcome, c.outcome) << c.field;
    EXPECT_EQ(e.cell, c.cell) << c.field;
    EXPECT_EQ(e.parWert, c.wert) << c.field;
  }
}

// An upper limit "#111" reads the current value of the first entry numbered 111, row 1: 2500 at
// first, so 2501 is refused; after row 1 becomes 2800, 2800 passes and 2801 is refused.
TEST(NumericValue, HashLimitFollowsTheReferencedValue) {
  ParameterSet set;
  SetTable(set, {{"111", " 3000", "    0", " 2500"},
            {"112", " #111", "    0", " 1000"},
            {"113", "   50", " #112", "   60"},
            {"114", " #999", "    0", "    5"},   // no entry 999
            {"115", " #102", "    0", "    5"},   // entry 102 holds a switch value
            {"102", "   ON", "  OFF", "   ON"},
            {"116", "     ", "    0", "    5"},   // no upper limit
            {"111", "    1", "    0", "    1"}});  // a second 111: the first one counts
  EXPECT_EQ(EditNumericValue(set, "2500", 2).outcome, ValueEdit::Store);
  EXPECT_EQ(EditNumericValue(set, "2501", 2).outcome, ValueEdit::Refused);
  set.ParWert[1] = "2800";
  EXPECT_EQ(EditNumericValue(set, "2800", 2).outcome, ValueEdit::Store);
  EXPECT_EQ(EditNumericValue(set, "2801", 2).outcome, ValueEdit::Refused);
  // A lower limit taken from another entry's value.
  EXPECT_EQ(EditNumericValue(set, "40", 3).outcome, ValueEdit::Refused);
  set.ParWert[2] = "   40";
  EXPECT_EQ(EditNumericValue(set, "40", 3).outcome, ValueEdit::Store);
  // Limits that cannot be read refuse every value, 0 included.
  for (const int entry : {4, 5, 7})
    for (const char* field : {"0", "3"})
      EXPECT_EQ(EditNumericValue(set, field, entry).outcome, ValueEdit::Refused) << entry << field;

  qint64 v = -1;
  // Blanks around the reference are trimmed; "#11" fails because no row is numbered 11, and "2 5"
  // because of its inner blank.
  EXPECT_TRUE(LimitValue(set, "  #111 ", &v));
  EXPECT_EQ(v, 2800);
  EXPECT_TRUE(LimitValue(set, " 2550", &v));
  EXPECT_EQ(v, 2550);
  EXPECT_FALSE(LimitValue(set, "#11", &v));
  EXPECT_FALSE(LimitValue(set, "", &v));
  EXPECT_FALSE(LimitValue(set, "2 5", &v));
}

TEST(CommentText, OnlyAChangedCommentIsStoredInCodePage850) {
  QByteArray comment = "kept";
  // Text equal to the old comment returns false and leaves the output as it was.
  EXPECT_FALSE(CommentToStore(QString::fromUtf8("Öl gewechselt"), QString::fromUtf8("Öl gewechselt"), &comment));
  EXPECT_EQ(comment, "kept");
  // A changed comment is encoded to code page 850, where Ö and ü take one byte each.
  EXPECT_TRUE(CommentToStore(QString::fromUtf8("Öl geprüft"), QString::fromUtf8("Öl gewechselt"), &comment));
  EXPECT_EQ(comment, "\x99l gepr\x81" "ft");
  // Clearing a comment counts as a change and stores an empty text.
  EXPECT_TRUE(CommentToStore("", "alt", &comment));
  EXPECT_EQ(comment, "");
}

TEST(CommentText, CharactersCodePage850LacksAreLeftOut) {
  // Characters outside code page 850 (€, 中, and an emoji's surrogate pair) are dropped, while ½,
  // ü, ß and a typed "?" are kept, so "?" is not used as a replacement.
  EXPECT_EQ(Cp850Typable(QString::fromUtf8("a€b中c½ü ß")), QString::fromUtf8("abc½ü ß"));
  EXPECT_EQ(Cp850Typable(QString::fromUtf8("😀x")), "x");
  EXPECT_EQ(Cp850Typable(QString::fromUtf8("? bleibt")), "? bleibt");
}

}  // namespace
