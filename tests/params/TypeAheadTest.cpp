// The type-ahead search over the parameter numbers.
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <vector>

#include "params/ParameterSet.h"
#include "params/TypeAhead.h"

namespace {

// Rows 1..8: 101, a heading, 111, 112, 102, 120, 125, 130 (the last entry).
void SetTable(ParameterSet& set) {
  // Row 5 holds 102 after 111 and 112, so a search for 102 must pass rows that match its first
  // digits only partly.
  const char* const nums[] = {"101", ".  ", "111", "112", "102", "120", "125", "130"};
  for (int i = 0; i < kTableSlots; ++i) set.ParNum[i].clear();
  for (int i = 0; i < 8; ++i) set.ParNum[i + 1] = nums[i];
  // ListEnd 10 makes row 8, number 130, the last entry.
  set.ListEnd = 10;
}

struct Typed {
  int row;
  bool over;
  bool operator==(const Typed& o) const { return row == o.row && over == o.over; }
};
std::ostream& operator<<(std::ostream& os, const Typed& t) {
  return os << "{" << t.row << (t.over ? ", over}" : "}");
}

std::vector<Typed> Type(const ParameterSet& set, TypeAheadSearch& s, const QString& keys) {
  std::vector<Typed> steps;
  // Each key goes through ContinueTypeAhead, which keeps the search's stage in s from one key to
  // the next.
  for (const QChar k : keys) {
    const TypeAheadStep step = ContinueTypeAhead(set, s, k);
    steps.push_back({step.row, step.over});
  }
  return steps;
}

TEST(TypeAhead, StagesSelectTheFirstMatchFromWhereTheLastOneStood) {
  ParameterSet set;
  SetTable(set);
  struct Case {
    const char* keys;
    std::vector<Typed> steps;
  };
  // For "127": "1" selects row 1 (101), "12" row 6 (120, the first 12x), and "127" matches
  // nothing, giving row 0 with over set; after a third key the search is over, so in "12512" the
  // fourth key starts again at row 1.
  const Case cases[] = {
      {"125", {{1, false}, {6, false}, {7, true}}},
      {"127", {{1, false}, {6, false}, {0, true}}},  // stops at the first 12x
      {"9", {{0, true}}},
      {"130", {{1, false}, {8, false}, {8, true}}},  // the last entry is found too
      {"111", {{1, false}, {3, false}, {3, true}}},
      {"102", {{1, false}, {1, false}, {5, true}}},
      {"1259", {{1, false}, {6, false}, {7, true}, {0, true}}},  // a fourth key starts anew
      {"12512", {{1, false}, {6, false}, {7, true}, {1, false}, {6, false}}},
      {".", {{0, true}}},  // headings are never searched
      {"\x1b" "1", {{0, true}, {1, false}}},
  };
  for (const Case& c : cases) {
    TypeAheadSearch s;
    EXPECT_EQ(Type(set, s, c.keys), c.steps) << c.keys;
  }
}

TEST(TypeAhead, NumbersAreTrimmedAndAnEndedSearchStartsOver) {
  ParameterSet set;
  SetTable(set);
  // A number with blanks around it still matches: " 7 " in row 3 is found by "7".
  set.ParNum[3] = " 7 ";
  TypeAheadSearch s;
  EXPECT_EQ(Type(set, s, "7"), (std::vector<Typed>{{3, false}}));
  // Ending the search resets its stage to 0, so the next key starts a new search from the top.
  EndTypeAhead(s);
  EXPECT_EQ(s.stage, 0);
  EXPECT_EQ(Type(set, s, "11"), (std::vector<Typed>{{1, false}, {4, false}}));
  // A character code page 850 cannot hold begins no number.
  EXPECT_EQ(Type(set, s, QString::fromUtf8("€")), (std::vector<Typed>{{0, true}}));
  // A key with no code page 850 form finds no row and leaves the search at stage 0.
  EXPECT_EQ(s.stage, 0);
}

}  // namespace
