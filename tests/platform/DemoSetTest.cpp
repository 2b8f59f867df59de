// The folder of parameter files on the first start, and the demo set put into it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/DataRoot.h"
#include "platform/DemoSet.h"
#include "support/TestSupport.h"

namespace {

// One first start: whether the demo set is installed in the share folder, whether the parameter
// folder already holds a file of the user's, and the file names the folder holds afterwards,
// sorted by name.
struct FolderCase {
  const char* name;
  bool demoInstalled;
  bool folderThere;  // with a file of the user's in it
  QStringList after;
};

// Makes gtest print a case by its name rather than its bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ParamFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ParamFolder, IsMadeOnceWithTheDemoSet) {
  const FolderCase& c = GetParam();
  ScopedDataRoot root;
  const QString share = root.path() + "/share";
  // Points the lookup of the demo set into the scratch root, away from anything installed on the
  // machine; it is unset again before the checks.
  qputenv("PARLIX_SHARE", QFile::encodeName(share));
  if (c.demoInstalled) { ASSERT_TRUE(PutFile(share + "/demo/QM52DEMO.PAR", "DEMO\r\n")); }
  const QString folder = platform::HostPath("C:\\vivozazi\\");
  // Writing the user's file here also makes the folder, so the call finds the folder already
  // there.
  if (c.folderThere) { ASSERT_TRUE(PutFile(folder + "MINE.PAR", "MINE\r\n")); }

  QString reason;
  EXPECT_TRUE(platform::ProvideParamFolder("C:\\vivozazi\\", &reason)) << reason.toStdString();
  qunsetenv("PARLIX_SHARE");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.after);
  if (c.after.contains("QM52DEMO.PAR")) {
    EXPECT_EQ(FileBytes(folder + "QM52DEMO.PAR"), QByteArray("DEMO\r\n"));
    EXPECT_TRUE(QFileInfo(folder + "QM52DEMO.PAR").isWritable()) << "the user's copy";
  }
}

// The demo set goes in only where the folder is new: a folder that already exists keeps just the
// user's file.
const FolderCase kFolderCases[] = {
    {"FirstStart", true, false, {"QM52DEMO.PAR"}},
    {"FirstStartWithoutTheDemoSet", false, false, {}},
    {"TheUsersFolderIsLeftAsItIs", true, true, {"MINE.PAR"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ParamFolder, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(DemoSet, FoundBesideTheProgramOrNotAtAll) {
  ScopedDataRoot root;
  qputenv("PARLIX_SHARE", QFile::encodeName(root.path() + "/share"));
  // With no demo file in place the path is empty.
  EXPECT_EQ(platform::DemoSetPath(), QString());
  ASSERT_TRUE(PutFile(root.path() + "/share/demo/QM52DEMO.PAR", "DEMO\r\n"));
  EXPECT_EQ(platform::DemoSetPath(), root.path() + "/share/demo/QM52DEMO.PAR");
  qunsetenv("PARLIX_SHARE");
}

}  // namespace
