// The serial devices present and the COM links that name them, over pseudo-terminals linked
// into a folder that stands for /dev.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/DataRoot.h"
#include "serial/SerialDevices.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using serialdevices::SerialDevice;

QString Slave(const PtyPort& pty) { return QString::fromStdString(pty.SlavePath()); }

std::string Describe(const QList<SerialDevice>& devices) {
  std::string s;
  for (const SerialDevice& d : devices)
    s += (d.path + " | " + d.name + " | " + d.node + "\n").toStdString();
  return s;
}

TEST(SerialDevices, ByIdNamesFirstThenTheDevicesNoneOfThemNames) {
  ScopedDeviceFolder dev;
  PtyPort a, b, acm, s9, s10;
  const QString nameA = "usb-Parlix_Test_Adapter_A1-if00-port0";
  const QString nameB = "usb-Parlix_Test_Adapter_B2-if00";
  a.LinkAt(dev.byId(nameA));
  b.LinkAt(dev.byId(nameB));
  a.LinkAt(dev.path() + "/ttyUSB0");  // the device that by-id name A stands for
  acm.LinkAt(dev.path() + "/ttyACM0");
  s10.LinkAt(dev.path() + "/ttyS10");
  s9.LinkAt(dev.path() + "/ttyS9");
  dev.markSerial("ttyS9");
  dev.markSerial("ttyS10");
  // Device files of ports the machine lacks: the kernel knows of no UART behind them (one
  // says so, one is not in sysfs at all), or the file is gone.
  PtyPort s4;
  s4.LinkAt(dev.path() + "/ttyS4");
  ASSERT_TRUE(PutFile(QString::fromLocal8Bit(qgetenv("PARLIX_SYS")) + "/class/tty/ttyS4/type", "0\n"));
  ASSERT_TRUE(PutFile(dev.path() + "/ttyS1", "not a terminal"));
  ASSERT_TRUE(QFile::link("/nonexistent/ttyS2", dev.path() + "/ttyS2"));

  const QList<SerialDevice> expected = {
      {dev.byId(nameA), "Parlix Test Adapter A1", Slave(a)},
      {dev.byId(nameB), "Parlix Test Adapter B2", Slave(b)},
      {dev.path() + "/ttyACM0", "ttyACM0", Slave(acm)},
      {dev.path() + "/ttyS9", "ttyS9", Slave(s9)},
      {dev.path() + "/ttyS10", "ttyS10", Slave(s10)},
  };
  const QList<SerialDevice> found = serialdevices::PresentDevices();
  EXPECT_EQ(Describe(found), Describe(expected));
}

TEST(SerialDevices, ReadableNamesOfByIdNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "FTDI FT232R USB UART A1B2C3"},
      {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
       "Prolific Technology Inc. USB-Serial Controller"},
      {"usb-1a86_USB2.0-Ser_-if00-port0", "1a86 USB2.0-Ser"},
      {"usb-Silicon_Labs_CP2102_0001-if0a", "Silicon Labs CP2102 0001"},
      {"pci-Intel_UART-if00", "Intel UART"},
      {"usb-", "usb-"},
  };
  for (const auto& [byId, readable] : cases)
    EXPECT_EQ(serialdevices::ReadableName(byId), readable) << byId;
}

TEST(SerialDevices, WhatEachComNumberNames) {
  ScopedDataRoot root;
  ScopedDeviceFolder dev;
  PtyPort adapter, builtIn;
  const QString byId = dev.byId("usb-Parlix_Test_Adapter_A1-if00-port0");
  adapter.LinkAt(byId);
  ASSERT_TRUE(QDir().mkpath(root.path() + "/dosdevices"));
  ASSERT_TRUE(QFile::link(byId, platform::PortLinkPath(1)));
  LinkMissing(2);
  builtIn.LinkAt(dev.path() + "/ttyS2");                                // COM3 without a link
  dev.markSerial("ttyS2");
  ASSERT_TRUE(PutFile(dev.path() + "/ttyS3", "no port behind this"));  // COM4 without a link

  struct Case {
    int port;
    QString device, shown;
    bool linked, present;
  };
  const QString dash = QString::fromUtf8("—");
  const Case cases[] = {
      {1, byId, byId, true, true},
      {2, "/nonexistent/parlix-tty2", dash, true, false},
      {3, dev.path() + "/ttyS2", dev.path() + "/ttyS2", false, true},
      {4, dev.path() + "/ttyS3", dash, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const serialdevices::PortMapping m = serialdevices::MappingOf(c.port);
    EXPECT_EQ(m.port, c.port);
    EXPECT_EQ(m.device, c.device);
    EXPECT_EQ(m.linked, c.linked);
    EXPECT_EQ(m.present, c.present);
    EXPECT_EQ(serialdevices::MappingText(m), c.shown);
  }
}

// Opening a serial port can pulse DTR on the equipment attached: looking for ports opens
// none; the kernel's word in sysfs decides.
TEST(SerialDevices, LookingForPortsOpensNone) {
  ScopedDataRoot root;
  ScopedDeviceFolder dev;
  QStringList watched;
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0"}) {
    ASSERT_TRUE(PutFile(dev.path() + "/" + name, "stands for a port"));
    dev.markSerial(name);
    watched << dev.path() + "/" + name;
  }
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  for (const QString& path : watched) ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN), 0);

  const QList<SerialDevice> found = serialdevices::PresentDevices();
  for (int n = 1; n <= 4; ++n) serialdevices::MappingOf(n);
  EXPECT_EQ(found.size(), 4) << Describe(found);

  char events[4096];
  const ssize_t got = read(watch, events, sizeof events);
  EXPECT_LT(got, 0) << "a port was opened";
  close(watch);
}

TEST(SerialDevices, BindingLinksTheStableNameAndReplacesTheLinkBefore) {
  ScopedDataRoot root;
  ScopedDeviceFolder dev;
  PtyPort a, b;
  const QString nameA = dev.byId("usb-Parlix_Test_Adapter_A1-if00-port0");
  const QString nameB = dev.byId("usb-Parlix_Test_Adapter_B2-if00-port0");
  a.LinkAt(nameA);
  b.LinkAt(nameB);

  QString why;
  ASSERT_TRUE(serialdevices::BindPort(2, nameA, &why)) << why.toStdString();  // no folder yet
  EXPECT_EQ(QFileInfo(platform::PortLinkPath(2)).symLinkTarget(), nameA);
  ASSERT_TRUE(serialdevices::BindPort(2, nameB, &why)) << why.toStdString();
  // The stable name, not the pseudo-terminal it stands for today.
  EXPECT_EQ(QFile::symLinkTarget(platform::PortLinkPath(2)), nameB);
  EXPECT_EQ(platform::PortDevicePath(2), nameB);
  EXPECT_EQ(QDir(root.path() + "/dosdevices").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"com2"});

  // A folder where the link belongs is not thrown away; the reason names the link.
  ASSERT_TRUE(PutFile(platform::PortLinkPath(3) + "/keep", "x"));
  EXPECT_FALSE(serialdevices::BindPort(3, nameA, &why));
  EXPECT_TRUE(why.startsWith(platform::PortLinkPath(3) + ": ")) << why.toStdString();
  EXPECT_TRUE(QFileInfo(platform::PortLinkPath(3) + "/keep").exists());
  EXPECT_EQ(QDir(root.path() + "/dosdevices").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"com2", "com3"}));
}

// A device server's address is the link's text as it stands; one that cannot be read
// binds nothing.
TEST(SerialDevices, AnAddressIsBoundAsItStands) {
  ScopedDataRoot root;
  QString why;
  ASSERT_TRUE(serialdevices::BindPort(1, "rfc2217://[::1]:4001", &why)) << why.toStdString();
  EXPECT_EQ(platform::PortDevicePath(1), "rfc2217://[::1]:4001");
  EXPECT_EQ(platform::PortLabel(1), QString::fromUtf8("COM1 → rfc2217://[::1]:4001"));
  const serialdevices::PortMapping m = serialdevices::MappingOf(1);
  EXPECT_TRUE(m.network && m.present && m.linked);
  EXPECT_EQ(serialdevices::MappingText(m), "rfc2217://[::1]:4001");

  EXPECT_FALSE(serialdevices::BindPort(1, "socket://host", &why));
  EXPECT_EQ(why, "socket://host: the port number is missing (rfc2217://HOST:PORT or socket://HOST:PORT)");
  EXPECT_EQ(platform::PortDevicePath(1), "rfc2217://[::1]:4001");
}

}  // namespace
