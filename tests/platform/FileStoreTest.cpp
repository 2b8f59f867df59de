// Storing must never cost the user the file they had.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "support/OrdinaryUser.h"
#include "support/ScratchMount.h"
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
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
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
      {fifo, "Not a regular file (a device or a pipe)"},
      {"/dev/zero", "Not a regular file (a device or a pipe)"},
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
}

}  // namespace
