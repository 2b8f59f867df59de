// The walker over the entries: every walk reaches the last entry.
#include <gtest/gtest.h>

#include <vector>

#include "params/ParameterSet.h"

namespace {

// Entries 1..n; the rows listed in `headings` are heading rows.
void SetTable(ParameterSet& set, int n, const std::vector<int>& headings) {
  for (int i = 0; i < kTableSlots; ++i) set.ParNum[i].clear();
  for (int i = 1; i <= n; ++i) set.ParNum[i] = QByteArray::number(100 + i);
  for (int h : headings) set.ParNum[h] = kHeadingNum;
  set.ListEnd = n + 2;
}

std::vector<int> ParamRows(const ParameterSet& set) {
  std::vector<int> rows;
  for (int r = set.FirstParamRow(); r != 0; r = set.NextParamRow(r)) rows.push_back(r);
  return rows;
}

TEST(ParamTableWalk, ParamRowsSkipHeadingsAndIncludeTheLastEntry) {
  struct Case {
    int n;
    std::vector<int> headings;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {10, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // set.ListEnd 12
      {6, {1, 2, 3}, {4, 5, 6}},
      {5, {2, 5}, {1, 3, 4}},
      {1, {}, {1}},
      {3, {1, 2, 3}, {}},
      {0, {}, {}},
  };
  ParameterSet set;
  for (const Case& c : cases) {
    SetTable(set, c.n, c.headings);
    EXPECT_EQ(ParamRows(set), c.rows) << "n=" << c.n;
    EXPECT_EQ(set.ParamRowCount(), static_cast<int>(c.rows.size())) << "n=" << c.n;
  }
}

TEST(ParamTableWalk, EveryEntryIsVisitedOnceInOrder) {
  ParameterSet set;
  SetTable(set, 7, {1, 7});
  std::vector<int> seen;
  set.ForEachEntry([&](int i) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(set.FindEntry("107"), 0);  // a heading's number is not its own
  EXPECT_EQ(set.FindEntry("106"), 6);
}

}  // namespace
