/*
 * Tests how the configuration file is loaded, parsed and stored. The file holds three numbered
 * lines (Sprache, ComPort, DruckModus) under a ScopedDataRoot, and a line that is missing or out
 * of range falls back to 1 on its own. LoadConfiguration creates the folder chain and the default
 * file on first run, and returns false with a warning only when a folder level cannot be made.
 * Pipes and oversized files count as absent and are never stored over. StoreConfiguration reports
 * failure by throwing std::runtime_error with the path. Parse is checked on bytes alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "support/TestSupport.h"
#include "support/TestRows.h"

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  QString cfg() const { return root.hostPath(config::FilePath()); }
  ScopedDataRoot root;
  QString warning;
  config::Settings settings;
};

TEST_F(ConfigFileTest, FirstRunCreatesFolderAndDefaultFile) {
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  // A missing file is written at once with the three defaults, each ended by CRLF.
  EXPECT_EQ(FileBytes(cfg()), QByteArray("1\r\n1\r\n1\r\n"));
  EXPECT_EQ(settings.Sprache, 1);
  EXPECT_EQ(settings.ComPort, 1);
  EXPECT_EQ(settings.DruckModus, 1);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

TEST_F(ConfigFileTest, FirstRunAcceptsExistingUpperLevel) {
  // An upper folder level that already exists must not make the folder creation fail.
  ASSERT_TRUE(QDir().mkpath(root.hostPath("C:\\Programme")));
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  EXPECT_EQ(FileBytes(cfg()), QByteArray("1\r\n1\r\n1\r\n"));
}

TEST_F(ConfigFileTest, ExistingFileIsReadAndStoredBackUnchanged) {
  ASSERT_TRUE(PutFile(cfg(), "3\r\n2\r\n0\r\n"));
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  EXPECT_EQ(settings.Sprache, 3);
  EXPECT_EQ(settings.ComPort, 2);
  EXPECT_EQ(settings.DruckModus, 0);
  config::StoreConfiguration(settings);
  EXPECT_EQ(FileBytes(cfg()), QByteArray("3\r\n2\r\n0\r\n"));
}

TEST_F(ConfigFileTest, StoreWritesCurrentSettings) {
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  settings.Sprache = 5;
  settings.ComPort = 4;
  settings.DruckModus = 2;
  config::StoreConfiguration(settings);
  EXPECT_EQ(FileBytes(cfg()), QByteArray("5\r\n4\r\n2\r\n"));
}

struct ParseCase {
  const char* name;
  QByteArray bytes;
  int sprache, comPort, druckModus;
};

TEST(ConfigParse, EachBrokenSettingFallsBackAlone) {
  // From these rows the accepted ranges are Sprache 1..5, ComPort 1..4 and DruckModus 0..2. A
  // number may follow blanks and may be followed by a blank and text ("  2 DEUTSCH?" gives 2).
  // Text directly after the digits rejects the line ("2abc", "\t3;"). Blank lines do not count as
  // settings.
  const ParseCase cases[] = {
      {"empty file", "", 1, 1, 1},
      {"normal", "3\r\n2\r\n0\r\n", 3, 2, 0},
      {"upper bounds", "5\r\n4\r\n2\r\n", 5, 4, 2},
      {"short: one line", "3\r\n", 3, 1, 1},
      {"short: no last line end", "4\r\n3\r\n2", 4, 3, 2},
      {"not a number", "x\r\n2\r\n0\r\n", 1, 2, 0},
      {"digits then letters", "2abc\r\n2\r\n0\r\n", 1, 2, 0},
      {"language out of range", "6\r\n2\r\n0\r\n", 1, 2, 0},
      {"zeroes", "0\r\n0\r\n0\r\n", 1, 1, 0},
      {"negative", "-1\r\n4\r\n-2\r\n", 1, 4, 1},
      {"port 5, print 3", "2\r\n5\r\n3\r\n", 2, 1, 1},
      {"beyond 32 bits", "4294967297\r\n2\r\n0\r\n", 1, 2, 0},
      {"blanks before and text after", "  2 DEUTSCH?\r\n\t3;\r\n 0 x\r\n", 2, 1, 0},
      {"blank lines are skipped", "\r\n\r\n4\r\n2\r\n1\r\n", 4, 2, 1},
      {"line feeds only", "5\n3\n2\n", 5, 3, 2},
      {"binary rubbish", QByteArray("\x01\xff\x80\r\n", 5), 1, 1, 1},
  };
  for (const ParseCase& c : cases) {
    const config::Settings v = config::Parse(c.bytes);
    EXPECT_EQ(v.Sprache, c.sprache) << c.name;
    EXPECT_EQ(v.ComPort, c.comPort) << c.name;
    EXPECT_EQ(v.DruckModus, c.druckModus) << c.name;
  }
}

TEST_F(ConfigFileTest, BrokenFileStartsWithFallbacksWithoutAsking) {
  // 9 is out of range, "COM2" is no number and the third line is missing: all three fall back, and
  // the load still succeeds silently.
  ASSERT_TRUE(PutFile(cfg(), "9\r\nCOM2\r\n"));
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  EXPECT_EQ(settings.Sprache, 1);
  EXPECT_EQ(settings.ComPort, 1);
  EXPECT_EQ(settings.DruckModus, 1);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

TEST_F(ConfigFileTest, MissingOrUnreadableFileGivesDefaults) {
  ASSERT_TRUE(QDir().mkpath(root.hostPath("C:\\Programme\\Parlix")));
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));  // folder without file
  EXPECT_EQ(settings.Sprache, 1);
  // Setting Sprache to 0 proves the second load resets it rather than leaving the old value.
  settings.Sprache = 0;
  ASSERT_TRUE(QDir().mkpath(cfg()));  // a folder where the file should be
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  EXPECT_EQ(settings.Sprache, 1);
  EXPECT_EQ(settings.ComPort, 1);
  EXPECT_EQ(settings.DruckModus, 1);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

// A pipe in place of the file would hold the start (and parlix-cli) for ever; a file past
// three short lines is no configuration file. Both give the defaults, at once.
TEST_F(ConfigFileTest, PipeOrOversizedFileGivesDefaults) {
  ASSERT_TRUE(QDir().mkpath(root.hostPath("C:\\Programme\\Parlix")));
  // Opening a FIFO with no writer would block, so this checks the loader never waits on one.
  ASSERT_EQ(::mkfifo(QFile::encodeName(cfg()).constData(), 0600), 0);
  ASSERT_TRUE(config::LoadConfiguration(&settings, &warning));
  EXPECT_EQ(settings.Sprache, 1);
  EXPECT_EQ(settings.ComPort, 1);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
  EXPECT_EQ(config::ReadConfiguration().ComPort, 1);
  // The end of the run does not replace it: what is no file is never stored over.
  settings.ComPort = 2;
  try {
    config::StoreConfiguration(settings);
    ADD_FAILURE() << "stored over a FIFO";
  } catch (const std::runtime_error& e) {
    // The message is checked in full: the path, then the reason for a non-regular file.
    EXPECT_EQ(std::string(e.what()), cfg().toStdString() + ": Not a regular file (a device, a pipe or a socket)");
  }
  struct stat st {};
  // lstat shows the FIFO is still in place and was not replaced by a regular file.
  ASSERT_EQ(::lstat(QFile::encodeName(cfg()).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(config::ReadConfiguration().ComPort, 1);

  ASSERT_TRUE(QFile::remove(cfg()));
  ASSERT_TRUE(PutFile(cfg(), "2\r\n3\r\n0\r\n"));
  EXPECT_EQ(config::ReadConfiguration().ComPort, 3);
  // The three valid lines plus 4096 blanks push the file past the size limit, so ComPort drops
  // back from 3 to 1.
  ASSERT_TRUE(PutFile(cfg(), "2\r\n3\r\n0\r\n" + QByteArray(4096, ' ')));
  EXPECT_EQ(config::ReadConfiguration().ComPort, 1);
}

struct BlockerRow : NamedRow {
  const char* blocker;  // a file where this folder level belongs
};

class ConfigFolderBlocked : public testing::TestWithParam<BlockerRow> {};

TEST_P(ConfigFolderBlocked, WarnsOnceNamingFolderAndReason) {
  const char* blocker = GetParam().blocker;
  ScopedDataRoot fresh;
  QString warning;
  QString host = fresh.hostPath(blocker);
  while (host.endsWith('/')) host.chop(1);
  ASSERT_TRUE(PutFile(host, "in the way"));  // a file where a folder level belongs
  // Starting from 7s shows that even a failed load leaves defaults in every field.
  config::Settings settings{7, 7, 7};

  // Fails and names the configuration folder, with the system text for "not a directory" as the
  // cause.
  EXPECT_FALSE(config::LoadConfiguration(&settings, &warning));
  EXPECT_TRUE(warning.contains(fresh.hostPath("C:\\Programme\\Parlix"))) << warning.toStdString();
  // The cause: that level is no folder.
  EXPECT_TRUE(warning.contains(QString::fromLocal8Bit(strerror(ENOTDIR)))) << warning.toStdString();
  EXPECT_EQ(settings.Sprache, 1);
  EXPECT_EQ(settings.ComPort, 1);
  EXPECT_EQ(settings.DruckModus, 1);
}

INSTANTIATE_TEST_SUITE_P(, ConfigFolderBlocked,
                         testing::Values(BlockerRow{"DriveC", "C:\\"}, BlockerRow{"Programme", "C:\\Programme"}),
                         RowName());

TEST_F(ConfigFileTest, StoreFailureThrowsWithPathAndReason) {
  // A folder where the file belongs makes the write fail; the message must begin with the path and
  // ": ".
  ASSERT_TRUE(QDir().mkpath(cfg()));  // the file's place is taken by a folder
  try {
    config::StoreConfiguration(settings);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(cfg() + ": ")) << e.what();
  }
}

}  // namespace
