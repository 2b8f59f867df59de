/*
 * Maps the program's Windows-style paths and COM port numbers onto host paths under a data root,
 * which is chosen from environment variables on each call. A COM port resolves through its
 * dosdevices link: a device-server address is kept as the link's text, otherwise the link's
 * resolved target is used, otherwise the link itself. A port with no link falls back to the ttyS
 * device numbered one below the port.
 */
#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace platform {

QString DataRoot() {
  const QByteArray home = qgetenv("PARLIX_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(home));
  const QByteArray xdg = qgetenv("XDG_DATA_HOME");
  if (!xdg.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(xdg) + "/parlix");
  return QDir::homePath() + "/.local/share/parlix";
}

QString HostPath(const QString& windowsPath) {
  QString p = windowsPath;
  p.replace('\\', '/');
  // Only a letter followed by a colon counts as a drive, so "D:\x" maps under drive_d.
  if (p.size() >= 2 && p[1] == ':' && p[0].isLetter()) {
    const QString drive = "drive_" + p.left(1).toLower();
    QString rest = p.mid(2);
    // A drive-relative "C:foo" gets a slash here, which gives <root>/drive_c/foo.
    if (!rest.startsWith('/')) rest.prepend('/');
    return DataRoot() + "/" + drive + rest;
  }
  return p;
}

QString PortLinkPath(int n) {
  return DataRoot() + QString("/dosdevices/com%1").arg(n);
}

namespace {
QString RawLinkTarget(const QString& link) {
  char buf[4096];
  // readlink writes no terminating NUL, so the returned length n bounds the text instead.
  const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf - 1);
  return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, int(n)));
}
}  // namespace

QString DeviceFolder() {
  const QByteArray dev = qgetenv("PARLIX_DEV");
  return dev.isEmpty() ? QStringLiteral("/dev") : QDir::cleanPath(QString::fromLocal8Bit(dev));
}

QString PortDevicePath(int n, const QString& chosen) {
  return chosen.isEmpty() ? PortDevicePath(n) : chosen;
}

QString SysFolder() {
  const QByteArray sys = qgetenv("PARLIX_SYS");
  return sys.isEmpty() ? QStringLiteral("/sys") : QDir::cleanPath(QString::fromLocal8Bit(sys));
}

QString PortDevicePath(int n) {
  const QString link = PortLinkPath(n);
  const QFileInfo info(link);
  if (info.isSymLink()) {
    // A device server's address is kept as the link's text, unchanged.
    const QString raw = RawLinkTarget(link);
    if (raw.contains(QLatin1String("://"))) return raw;
    // A relative link target counts from the link's folder, as the kernel reads it.
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? link : target;
  }
  if (info.exists()) return link;
  // With no link at all, COM1 becomes ttyS0.
  return DeviceFolder() + QString("/ttyS%1").arg(n - 1);
}

QString PortLabel(int n) {
  if (n < 1) return {};
  // A link counts even when it dangles, because isSymLink does not follow it.
  const bool linked = QFileInfo(PortLinkPath(n)).isSymLink() || QFileInfo::exists(PortLinkPath(n));
  return QString::fromUtf8("COM%1 → %2%3")
      .arg(n)
      .arg(PortDevicePath(n), linked ? QString() : QStringLiteral(" (no link)"));
}

}  // namespace platform
