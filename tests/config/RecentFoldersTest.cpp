// The folders last used, newest first, kept from run to run.
#include <gtest/gtest.h>

#include <QDir>

#include "config/RecentFolders.h"
#include "platform/DataRoot.h"
#include "support/TestSupport.h"

namespace {

TEST(RecentFolders, NewestFirstOnceEachThoseThatExistAtMostTen) {
  ScopedDataRoot root;
  struct Step {
    const char* what;
    std::vector<int> used;      // folders d0..d11, in the order files were opened there
    std::vector<int> offered;   // what is offered after
  };
  const Step steps[] = {
      {"none yet", {}, {}},
      {"one", {1}, {1}},
      {"the newest first", {2, 3}, {3, 2, 1}},
      {"again: moved to the front, once", {1}, {1, 3, 2}},
      {"at most ten", {4, 5, 6, 7, 8, 9, 10, 11}, {11, 10, 9, 8, 7, 6, 5, 4, 1, 3}},
  };
  const auto folder = [&](int i) { return root.path() + QStringLiteral("/d%1").arg(i); };
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(QDir().mkpath(folder(i)));
  for (const Step& s : steps) {
    for (int i : s.used) config::RememberFolderOf(folder(i) + "/SET.PAR");
    QStringList expected;
    for (int i : s.offered) expected << folder(i);
    EXPECT_EQ(config::RecentFolders(), expected) << s.what;
  }
  // A folder removed meanwhile is not offered.
  ASSERT_TRUE(QDir(folder(10)).removeRecursively());
  EXPECT_FALSE(config::RecentFolders().contains(folder(10)));
  EXPECT_EQ(config::RecentFolders().first(), folder(11));
}

}  // namespace
