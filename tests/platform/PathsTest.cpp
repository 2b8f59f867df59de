#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/DataRoot.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

TEST(DataRoot, DriveCMapsUnderTheRoot) {
  ScopedDataRoot root;
  EXPECT_EQ(platform::HostPath("C:\\Programme\\Parlix\\parlix.cfg"),
            root.path() + "/drive_c/Programme/Parlix/parlix.cfg");
  EXPECT_EQ(platform::HostPath("C:\\vivozazi\\"), root.path() + "/drive_c/vivozazi/");
  EXPECT_EQ(platform::HostPath("/tmp/x.txt"), "/tmp/x.txt");
}

TEST(DataRoot, FallsBackToXdgThenHome) {
  ScopedDataRoot root;
  qunsetenv("PARLIX_HOME");
  const QByteArray xdg = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(platform::DataRoot(), "/x/data/parlix");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::DataRoot(), QDir::homePath() + "/.local/share/parlix");
  if (!xdg.isEmpty()) qputenv("XDG_DATA_HOME", xdg);
}

TEST(DataRoot, PortLinkOrTtyS) {
  ScopedDataRoot root;
  EXPECT_EQ(platform::PortDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(platform::PortLabel(3), QString::fromUtf8("COM3 → /dev/ttyS2 (no link)"));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/dosdevices"));
  ASSERT_TRUE(QFile::link("/dev/pts/77", root.path() + "/dosdevices/com3"));
  EXPECT_EQ(platform::PortDevicePath(3), "/dev/pts/77");
  // A link to a device that is gone still names it.
  EXPECT_EQ(platform::PortLabel(3), QString::fromUtf8("COM3 → /dev/pts/77"));
  EXPECT_EQ(platform::PortLabel(0), QString());
}

// Without a link COMn is ttyS<n-1> of the device folder; --device of parlix-cli makes every
// number of its run name one device, links or not.
TEST(DataRoot, DeviceFolderAndOneDeviceForEveryPort) {
  ScopedDataRoot root;
  {
    ScopedDeviceFolder dev;
    EXPECT_EQ(platform::DeviceFolder(), dev.path());
    EXPECT_EQ(platform::PortDevicePath(2), dev.path() + "/ttyS1");
  }
  EXPECT_EQ(platform::DeviceFolder(), "/dev");
  ASSERT_TRUE(QDir().mkpath(root.path() + "/dosdevices"));
  ASSERT_TRUE(QFile::link("/dev/pts/77", root.path() + "/dosdevices/com3"));
  const QString chosen = "/dev/serial/by-id/usb-X-if00-port0";
  EXPECT_EQ(platform::PortDevicePath(3, chosen), chosen);
  EXPECT_EQ(platform::PortDevicePath(1, chosen), chosen);
  EXPECT_EQ(platform::PortDevicePath(3, {}), "/dev/pts/77");
  EXPECT_EQ(platform::PortDevicePath(3), "/dev/pts/77");
  EXPECT_EQ(platform::PortDevicePath(1), "/dev/ttyS0");
}

TEST(Folders, CreateFolderPathLevelByLevelOverExistingLevels) {
  ScopedDataRoot root;
  ASSERT_TRUE(QDir().mkpath(root.path() + "/drive_c/Programme"));
  EXPECT_FALSE(platform::FolderExists("C:\\Programme\\Parlix"));
  EXPECT_TRUE(platform::FolderExists("C:\\Programme"));
  EXPECT_TRUE(platform::CreateFolderPath("C:\\Programme\\Parlix\\"));
  EXPECT_TRUE(platform::FolderExists("C:\\Programme\\Parlix"));
  // Again: every level exists, which counts as success. Without trailing backslash too.
  EXPECT_TRUE(platform::CreateFolderPath("C:\\Programme\\Parlix"));
}

TEST(Folders, CreateFolderPathOnFreshRootAndFailures) {
  ScopedDataRoot root;
  EXPECT_TRUE(platform::CreateFolderPath("C:\\A\\B\\C\\"));
  EXPECT_TRUE(QFileInfo(root.path() + "/drive_c/A/B/C").isDir());

  // A file standing where a level should be: fails with the system's reason.
  QFile blocker(root.path() + "/drive_c/A/F");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString reason;
  EXPECT_FALSE(platform::CreateFolderPath("C:\\A\\F\\G\\", &reason));
  EXPECT_FALSE(platform::FolderExists("C:\\A\\F"));
  // The cause is named: the file is not a folder (that something exists is no reason).
  EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(ENOTDIR)));
}

// A data root that lies under a regular file: the cause is the same.
TEST(Folders, ADataRootUnderAFileIsNotAFolder) {
  ScopedDataRoot root;
  ASSERT_TRUE(PutFile(root.path() + "/file", "x"));
  qputenv("PARLIX_HOME", QFile::encodeName(root.path() + "/file/parlix"));
  QString reason;
  EXPECT_FALSE(platform::CreateFolderPath("C:\\Programme\\Parlix\\", &reason));
  EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(ENOTDIR)));
  qputenv("PARLIX_HOME", QFile::encodeName(root.path() + "/file"));
  EXPECT_FALSE(platform::CreateFolderPath("C:\\Programme\\Parlix\\", &reason));
  EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(ENOTDIR)));
  qputenv("PARLIX_HOME", QFile::encodeName(root.path()));
}
