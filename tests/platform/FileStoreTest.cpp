// Storing must never cost the user the file they had.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "support/OrdinaryUser.h"
#include "support/ScratchMount.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "platform/FileStore.h"

namespace {

TEST(FileStore, ReplacesTheOldFileAndLeavesNothingElse) {
  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  QString reason;
  ASSERT_TRUE(StoreFileSafely(path, "first\r\n", &reason)) << reason.toStdString();
  ASSERT_TRUE(StoreFileSafely(path, "second\r\n", &reason)) << reason.toStdString();
  EXPECT_EQ(FileBytes(path), "second\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.par"});
  QByteArray back;
  ASSERT_TRUE(ReadWholeFile(path, &back, &reason, 100));
  EXPECT_EQ(back, "second\r\n");
}

TEST(FileStore, FullDiskLeavesTheOldFileIntact) {
  ScratchMount fs("size=64k");
  if (!fs.mounted()) GTEST_SKIP() << fs.why();
  const QString path = fs.file("set.par");
  const QByteArray old = QByteArray("ALTE DATEI\r\n").repeated(100);
  ASSERT_TRUE(PutFile(path, old));
  fs.fill();
  // A small file fits in the write buffer, so only the last flush meets the full disk; a
  // large one fails on the way.
  for (const int size : {100, 40000}) {
    QString reason;
    EXPECT_FALSE(StoreFileSafely(path, QByteArray(size, 'N'), &reason)) << size;
    EXPECT_TRUE(reason.contains("No space left")) << reason.toStdString();
    EXPECT_EQ(FileBytes(path), old) << size;
    EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "set.par"}));
  }
}

TEST(FileStore, ReadOnlyFileSystemLeavesTheOldFileIntact) {
  // Root passes every permission check: only a read-only file system stops it.
  ScratchMount fs("size=64k");
  if (!fs.mounted()) GTEST_SKIP() << fs.why();
  const QByteArray old("ALTE DATEI\r\n");
  ASSERT_TRUE(PutFile(fs.file("set.par"), old));
  ASSERT_TRUE(fs.remountReadOnly());
  QString reason;
  EXPECT_FALSE(StoreFileSafely(fs.file("set.par"), "NEU", &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(FileBytes(fs.file("set.par")), old);
}

// A folder that refuses new files (no temporary file can be made in it) with the file in
// it writable or not, met as an ordinary user.
TEST(FileStore, FolderThatRefusesNewFilesOverwritesAWritableFileInPlace) {
  struct Case {
    QFile::Permissions file;
    bool stored;
  };
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  const QFile::Permissions readWrite =
      readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  const QFile::Permissions folder = readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  const Case cases[] = {{readWrite, true}, {readOnly, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    QTemporaryDir dir;
    const QString path = dir.filePath("set.par");
    const QByteArray old = QByteArray("ALTE DATEI\r\n").repeated(50);
    ASSERT_TRUE(PutFile(path, old));
    ASSERT_TRUE(QFile::setPermissions(path, c.file));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), folder));
    QString reason;
    bool stored;
    {
      AsOrdinaryUser user;
      stored = StoreFileSafely(path, "NEU\r\n", &reason);
    }
    EXPECT_EQ(stored, c.stored) << reason.toStdString();
    EXPECT_EQ(FileBytes(path), c.stored ? QByteArray("NEU\r\n") : old);
    if (!c.stored) {
      EXPECT_TRUE(reason.contains("ermission")) << reason.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.par"});
    const QFile::Permissions forUser = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(path) & ~forUser, c.file);
    QFile::setPermissions(dir.path(), folder | QFile::WriteOwner);
  }
}

TEST(FileStore, InPlaceOnAFullDiskReportsItAndKeepsTheOldBytes) {
  ScratchMount fs("size=64k");
  if (!fs.mounted()) GTEST_SKIP() << fs.why();
  const QString path = fs.file("set.par");
  const QByteArray old = QByteArray("ALTE DATEI\r\n").repeated(100);
  ASSERT_TRUE(PutFile(path, old));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                              QFile::WriteOther));
  fs.fill();
  ASSERT_TRUE(QFile::setPermissions(fs.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
  AsOrdinaryUser user;
  // More than the old file's blocks hold: the disk is full on the way.
  QString reason;
  EXPECT_FALSE(StoreFileSafely(path, QByteArray(40000, 'N'), &reason));
  EXPECT_TRUE(reason.contains("No space left")) << reason.toStdString();
  EXPECT_EQ(FileBytes(path), old);
  // Within them it fits, and a shorter file is cut to its size.
  ASSERT_TRUE(StoreFileSafely(path, "NEU\r\n", &reason)) << reason.toStdString();
  EXPECT_EQ(FileBytes(path), "NEU\r\n");
  EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"filler", "set.par"}));
}

TEST(FileStore, PathBelowAFileIsRefusedWithAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(PutFile(dir.filePath("plain"), "x"));
  QString reason;
  EXPECT_FALSE(StoreFileSafely(dir.filePath("plain/set.par"), "NEU", &reason));
  EXPECT_FALSE(reason.isEmpty());
  QByteArray bytes = "keep";
  EXPECT_FALSE(ReadWholeFile(dir.filePath("missing.par"), &bytes, &reason, 100));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(bytes, "keep");
}

// Only regular files are read, and none past the limit: a pipe or a device would hold the
// reader for ever (or without end), a huge file would be read whole before it is refused.
TEST(FileStore, ReadingTakesOnlyRegularFilesUpToTheLimit) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe");
  std::string why;
  ASSERT_TRUE(MakeSpecialFile(fifo, SpecialFile::Fifo, &why)) << why;
  const QString device = dir.filePath("zero");
  const bool haveDevice = MakeSpecialFile(device, SpecialFile::Device, &why);
  const QString sparse = dir.filePath("large");
  QFile large(sparse);
  ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(101));
  large.close();
  const QString fits = dir.filePath("fits");
  ASSERT_TRUE(PutFile(fits, QByteArray(100, 'x')));
  struct Case {
    QString path;
    QString reason;
  };
  const Case refused[] = {
      {fifo, "Not a regular file (a device, a pipe or a socket)"},
      {haveDevice ? device : fifo, "Not a regular file (a device, a pipe or a socket)"},
      {dir.path(), "Is a directory"},
      {sparse, "File too large (more than 100 bytes)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path.toStdString());
    QByteArray bytes = "keep";
    QString reason;
    EXPECT_FALSE(ReadWholeFile(c.path, &bytes, &reason, 100));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(bytes, "keep");
  }
  QByteArray bytes;
  QString reason;
  EXPECT_TRUE(ReadWholeFile(fits, &bytes, &reason, 100)) << reason.toStdString();
  EXPECT_EQ(bytes, QByteArray(100, 'x'));
  if (!haveDevice) GTEST_SKIP() << why;
}

// What is at the path is no file: storing there is refused with the reason and leaves it
// as it was, also where a symbolic link leads to it (root may replace a device node).
struct NotAFileCase {
  const char* name;
  SpecialFile kind;
  bool throughLink;
  const char* reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class StoringOverNoFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(StoringOverNoFile, IsRefusedAndLeavesItAsItWas) {
  const NotAFileCase& c = GetParam();
  QTemporaryDir dir;
  const QString node = dir.filePath("node");
  std::string why;
  if (!MakeSpecialFile(node, c.kind, &why)) GTEST_SKIP() << why;
  const QString path = c.throughLink ? dir.filePath("OUT.PAR") : node;
  if (c.throughLink) {
    ASSERT_TRUE(QFile::link(node, path));
  }
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &before), 0);

  QString reason;
  EXPECT_FALSE(CanStoreFile(path, &reason));
  EXPECT_EQ(reason.toStdString(), c.reason);
  reason.clear();
  EXPECT_FALSE(StoreFileSafely(path, "NEU\r\n", &reason));
  EXPECT_EQ(reason.toStdString(), c.reason);
  EXPECT_TRUE(SameNode(node, before)) << "replaced";
  if (c.throughLink) {
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link replaced";
  }
  // Nothing of ours stays behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
            c.throughLink ? 2 : 1);
}

const char kNotAFile[] = "Not a regular file (a device, a pipe or a socket)";

INSTANTIATE_TEST_SUITE_P(
    FileStore, StoringOverNoFile,
    testing::Values(NotAFileCase{"Device", SpecialFile::Device, false, kNotAFile},
                    NotAFileCase{"LinkToADevice", SpecialFile::Device, true, kNotAFile},
                    NotAFileCase{"Fifo", SpecialFile::Fifo, false, kNotAFile},
                    NotAFileCase{"LinkToAFifo", SpecialFile::Fifo, true, kNotAFile},
                    NotAFileCase{"Socket", SpecialFile::Socket, false, kNotAFile},
                    NotAFileCase{"Folder", SpecialFile::Folder, false, "Is a directory"},
                    NotAFileCase{"LinkToAFolder", SpecialFile::Folder, true, "Is a directory"}),
    [](const testing::TestParamInfo<NotAFileCase>& info) { return std::string(info.param.name); });

// A file with other names (hard links) keeps them: every name sees the new bytes, and no
// copy stays behind.
TEST(FileStore, KeepsTheHardLinksOfTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  const QString other = dir.filePath("machine-07.par");
  ASSERT_TRUE(PutFile(path, QByteArray("ALTE DATEI\r\n").repeated(20)));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

  for (const QByteArray& bytes : {QByteArray("NEU\r\n"), QByteArray("NEUER UND LAENGER\r\n").repeated(30)}) {
    QString reason;
    ASSERT_TRUE(StoreFileSafely(path, bytes, &reason)) << reason.toStdString();
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(FileBytes(other), bytes);
  }
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"machine-07.par", "set.par"}));
}

// On a full disk the safe copy cannot be made: nothing is written, both names keep the old
// bytes.
TEST(FileStore, HardLinkedFileOnAFullDiskKeepsItsOldBytes) {
  ScratchMount fs("size=64k");
  if (!fs.mounted()) GTEST_SKIP() << fs.why();
  const QString path = fs.file("set.par");
  const QByteArray old = QByteArray("ALTE DATEI\r\n").repeated(100);
  ASSERT_TRUE(PutFile(path, old));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(fs.file("other.par")).constData()), 0);
  fs.fill();
  QString reason;
  EXPECT_FALSE(StoreFileSafely(path, QByteArray(40000, 'N'), &reason));
  EXPECT_TRUE(reason.contains("No space left")) << reason.toStdString();
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(FileBytes(fs.file("other.par")), old);
  EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "other.par", "set.par"}));
}

// A new file takes its name only while nothing has it: never over a file, a FIFO or a
// device, and two writers of one name never both succeed.
TEST(FileStore, ANewFileNeverReplacesAnything) {
  QTemporaryDir dir;
  const QString file = dir.filePath("taken.par");
  ASSERT_TRUE(PutFile(file, "ALT"));
  const QString fifo = dir.filePath("fifo.par");
  std::string why;
  ASSERT_TRUE(MakeSpecialFile(fifo, SpecialFile::Fifo, &why)) << why;
  struct stat fifoBefore {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &fifoBefore), 0);
  for (const QString& path : {file, fifo}) {
    SCOPED_TRACE(path.toStdString());
    QString reason;
    bool taken = false;
    EXPECT_FALSE(StoreNewFile(path, "NEU", &reason, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(reason, "File exists");
  }
  EXPECT_EQ(FileBytes(file), "ALT");
  EXPECT_TRUE(SameNode(fifo, fifoBefore));

  QString reason;
  bool taken = true;
  ASSERT_TRUE(StoreNewFile(dir.filePath("new.par"), "NEU", &reason, &taken)) << reason.toStdString();
  EXPECT_FALSE(taken);
  EXPECT_EQ(FileBytes(dir.filePath("new.par")), "NEU");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"fifo.par", "new.par", "taken.par"}));
}

}  // namespace
