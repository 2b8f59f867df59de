#include "serial/SerialDevices.h"

#include <linux/serial.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DataRoot.h"
#include "serial/DeviceUrl.h"

namespace serialdevices {
namespace {

bool IsTtyS(const QString& fileName) {
  static const QRegularExpression ttyS(QStringLiteral("^ttyS[0-9]+$"));
  return ttyS.match(fileName).hasMatch();
}

// Whether a ttyS has a UART behind it, as the kernel says in sysfs (most machines have
// device files for ports they lack). The device is not opened: opening a serial port can
// pulse DTR on what is attached, and the user may not be allowed to before joining dialout.
bool Answers(const QString& path) {
  for (const QString& name : {QFileInfo(path).fileName(), QFileInfo(path).canonicalFilePath().section('/', -1)}) {
    QFile type(QStringLiteral("%1/class/tty/%2/type").arg(platform::SysFolder(), name));
    if (!type.open(QIODevice::ReadOnly)) continue;
    bool ok = false;
    const int t = type.readAll().trimmed().toInt(&ok);
    return ok && t != PORT_UNKNOWN;
  }
  return false;
}

// The files of `folder` whose names match `pattern` and that exist (links followed), in
// the order ttyUSB0, ttyUSB1, ..., ttyUSB10.
QStringList Existing(const QString& folder, const QString& pattern) {
  QStringList names = QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  const auto number = [](const QString& name) {
    qsizetype i = name.size();
    while (i > 0 && name[i - 1].isDigit()) --i;
    return std::make_pair(name.left(i), name.mid(i).toLongLong());
  };
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
  QStringList paths;
  for (const QString& name : names) {
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) paths << path;
  }
  return paths;
}

QString SystemReason(const QString& what, int error) {
  return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

QString ReadableName(const QString& byIdFileName) {
  static const QRegularExpression bus(QStringLiteral("^(usb|pci|platform|acpi)-"));
  static const QRegularExpression iface(QStringLiteral("-if[0-9A-Fa-f]+(-port[0-9]+)?$"));
  QString name = byIdFileName;
  name.remove(bus);
  name.remove(iface);
  name.replace(QLatin1Char('_'), QLatin1Char(' '));
  name = name.trimmed();
  return name.isEmpty() ? byIdFileName : name;
}

QList<SerialDevice> PresentDevices() {
  const QString dev = platform::DeviceFolder();
  QList<SerialDevice> devices;
  QStringList named;  // the devices that a by-id name already stands for
  for (const QString& path : Existing(dev + QStringLiteral("/serial/by-id"), QStringLiteral("*"))) {
    const QString node = QFileInfo(path).canonicalFilePath();
    devices << SerialDevice{path, ReadableName(QFileInfo(path).fileName()), node};
    named << node;
  }
  for (const char* pattern : {"ttyUSB*", "ttyACM*", "ttyS*"}) {
    for (const QString& path : Existing(dev, QLatin1String(pattern))) {
      const QString node = QFileInfo(path).canonicalFilePath();
      if (named.contains(node)) continue;
      const QString fileName = QFileInfo(path).fileName();
      if (IsTtyS(fileName) && !Answers(path)) continue;
      devices << SerialDevice{path, fileName, node};
    }
  }
  return devices;
}

PortMapping MappingOf(int n) {
  PortMapping m;
  m.port = n;
  m.device = platform::PortDevicePath(n);
  const QFileInfo link(platform::PortLinkPath(n));
  m.linked = link.isSymLink() || link.exists();
  if (netdev::LooksLikeUrl(m.device.toStdString())) {
    // Whether a device server answers is learnt by connecting, which a listing does not do.
    m.network = true;
    m.present = true;
    return m;
  }
  const QFileInfo device(m.device);
  m.present = device.exists();
  if (m.present && (IsTtyS(device.fileName()) || IsTtyS(QFileInfo(device.canonicalFilePath()).fileName())))
    m.present = Answers(m.device);
  return m;
}

QString MappingText(const PortMapping& mapping) {
  return mapping.present ? mapping.device : QString::fromUtf8("—");
}

bool BindPort(int n, const QString& device, QString* why) {
  std::string unreadable;
  if (netdev::LooksLikeUrl(device.toStdString()) &&
      !netdev::ParseDeviceUrl(device.toStdString(), nullptr, &unreadable)) {
    *why = QString::fromStdString(unreadable);
    return false;
  }
  const QString link = platform::PortLinkPath(n);
  const QString folder = QFileInfo(link).absolutePath();
  if (!QDir().mkpath(folder)) {
    *why = QStringLiteral("%1: cannot create the folder").arg(folder);
    return false;
  }
  // A new link beside the old one, renamed over it: COMn never names nothing in between.
  const QByteArray fresh = QFile::encodeName(link + QStringLiteral(".new"));
  ::unlink(fresh.constData());
  if (::symlink(QFile::encodeName(device).constData(), fresh.constData()) != 0) {
    *why = SystemReason(link, errno);
    return false;
  }
  if (::rename(fresh.constData(), QFile::encodeName(link).constData()) != 0) {
    *why = SystemReason(link, errno);
    ::unlink(fresh.constData());
    return false;
  }
  return true;
}

}  // namespace serialdevices
