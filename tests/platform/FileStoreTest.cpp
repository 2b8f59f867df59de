// Storing must never cost the user the file they had.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "support/ScratchMount.h"
#include "platform/FileStore.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(FileStore, ReplacesTheOldFileAndLeavesNothingElse) {
  QTemporaryDir dir;
  const QString path = dir.filePath("set.par");
  QString reason;
  ASSERT_TRUE(StoreFileSafely(path, "first\r\n", &reason)) << reason.toStdString();
  ASSERT_TRUE(StoreFileSafely(path, "second\r\n", &reason)) << reason.toStdString();
  EXPECT_EQ(Contents(path), "second\r\n");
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
  Put(path, old);
  fs.fill();
  // A small file fits in the write buffer, so only the last flush meets the full disk; a
  // large one fails on the way.
  for (const int size : {100, 40000}) {
    QString reason;
    EXPECT_FALSE(StoreFileSafely(path, QByteArray(size, 'N'), &reason)) << size;
    EXPECT_TRUE(reason.contains("No space left")) << reason.toStdString();
    EXPECT_EQ(Contents(path), old) << size;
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
    Put(fs.file("set.par"), old);
    ASSERT_TRUE(fs.remountReadOnly());
    EXPECT_FALSE(StoreFileSafely(fs.file("set.par"), "NEU", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(Contents(fs.file("set.par")), old);
  } else {
    QTemporaryDir dir;
    Put(dir.filePath("set.par"), old);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(StoreFileSafely(dir.filePath("set.par"), "NEU", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(Contents(dir.filePath("set.par")), old);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

TEST(FileStore, PathBelowAFileIsRefusedWithAReason) {
  QTemporaryDir dir;
  Put(dir.filePath("plain"), "x");
  QString reason;
  EXPECT_FALSE(StoreFileSafely(dir.filePath("plain/set.par"), "NEU", &reason));
  EXPECT_FALSE(reason.isEmpty());
  QByteArray bytes = "keep";
  EXPECT_FALSE(ReadWholeFile(dir.filePath("missing.par"), &bytes, &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(bytes, "keep");
}

}  // namespace
