// Storing must never cost the user the file they had.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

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
  ASSERT_TRUE(ReadWholeFile(path, &back, &reason));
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

TEST(FileStore, FolderThatCannotBeWrittenLeavesTheOldFileIntact) {
  const QByteArray old("ALTE DATEI\r\n");
  QString reason;
  if (::geteuid() == 0) {
    // Root passes every permission check: only a read-only file system stops it.
    ScratchMount fs("size=64k");
    if (!fs.mounted()) GTEST_SKIP() << fs.why();
    ASSERT_TRUE(PutFile(fs.file("set.par"), old));
    ASSERT_TRUE(fs.remountReadOnly());
    EXPECT_FALSE(StoreFileSafely(fs.file("set.par"), "NEU", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(FileBytes(fs.file("set.par")), old);
  } else {
    QTemporaryDir dir;
    ASSERT_TRUE(PutFile(dir.filePath("set.par"), old));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(StoreFileSafely(dir.filePath("set.par"), "NEU", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(FileBytes(dir.filePath("set.par")), old);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

TEST(FileStore, PathBelowAFileIsRefusedWithAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(PutFile(dir.filePath("plain"), "x"));
  QString reason;
  EXPECT_FALSE(StoreFileSafely(dir.filePath("plain/set.par"), "NEU", &reason));
  EXPECT_FALSE(reason.isEmpty());
  QByteArray bytes = "keep";
  EXPECT_FALSE(ReadWholeFile(dir.filePath("missing.par"), &bytes, &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(bytes, "keep");
}

}  // namespace
