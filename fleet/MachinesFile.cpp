/*
 * Reads and checks a fleet's machines file, in which each line that is not blank once a # comment
 * is cut off reads NAME DEVICE. ParseMachines rejects the whole file at the first bad line: a
 * wrong field count, a name the history rules refuse, an unknown device, a name used before in any
 * case, or a device another line already names. Devices are compared through ResolveDevice's keys,
 * so one port written two ways is caught. PickMachines narrows the parsed list to the --only
 * names.
 */
#include "fleet/MachinesFile.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "history/MachineNames.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"
#include "serial/DeviceUrl.h"

namespace {

// Far more than any hall holds; a bigger file is no machines file.
constexpr qint64 kMaxMachinesFileBytes = 4 * 1024 * 1024;
constexpr int kMaxComNumber = 50;

// Any case and one to three digits: "com7" matches, "COM0007" does not and is refused as no
// device.
const QRegularExpression kCom(QStringLiteral("^[Cc][Oo][Mm]([0-9]{1,3})$"));

QString DeviceHint() {
  return QStringLiteral("COMn (1..%1), a device path such as /dev/ttyUSB0, rfc2217://HOST:PORT or "
                        "socket://HOST:PORT")
      .arg(kMaxComNumber);
}

// The device as it is kept: COMn upper-cased, the rest as written. Empty with *why when it
// is none.
QString CheckedDevice(const QString& device, QString* why) {
  // "com07" is kept as "COM7", since toInt drops the leading zero.
  if (const QRegularExpressionMatch m = kCom.match(device); m.hasMatch()) {
    const int n = m.captured(1).toInt();
    if (n < 1 || n > kMaxComNumber) {
      *why = QStringLiteral("\"%1\" is no port: COM numbers run from 1 to %2").arg(device).arg(kMaxComNumber);
      return {};
    }
    return QStringLiteral("COM%1").arg(n);
  }
  if (netdev::LooksLikeUrl(device.toStdString())) {
    std::string reason;
    if (!netdev::ParseDeviceUrl(device.toStdString(), nullptr, &reason)) {
      *why = QString::fromStdString(reason);
      return {};
    }
    return device;
  }
  // Any absolute path is taken as written, without looking for it; a bare name such as ttyUSB0 is
  // refused.
  if (device.startsWith(QLatin1Char('/'))) return device;
  *why = QStringLiteral("\"%1\" is no device: give %2").arg(device, DeviceHint());
  return {};
}

}  // namespace

QStringList ResolveDevice(const QString& device, bool lookUpNames) {
  if (const QRegularExpressionMatch m = kCom.match(device); m.hasMatch())
    return ResolveDevice(platform::PortDevicePath(m.captured(1).toInt()), lookUpNames);
  netdev::DeviceUrl url;
  if (netdev::ParseDeviceUrl(device.toStdString(), &url, nullptr)) {
    // One server whatever the scheme: a port takes one client, raw or Telnet.
    QStringList keys{QStringLiteral("tcp %1 port %2").arg(QString::fromStdString(url.host).toLower()).arg(url.port)};
    for (const std::string& endpoint : netdev::ServerEndpoints(url, lookUpNames))
      keys << QStringLiteral("tcp ") + QString::fromStdString(endpoint);
    return keys;
  }
  // Symlinks are followed; a path that does not exist has no canonical form and is only cleaned.
  const QString canonical = QFileInfo(device).canonicalFilePath();
  return {canonical.isEmpty() ? QDir::cleanPath(device) : canonical};
}

bool ParseMachines(const QByteArray& text, QList<MachineEntry>* machines, QString* error,
                   const DeviceResolver& resolve) {
  QList<MachineEntry> found;
  QHash<QString, int> byName;    // lower-cased name -> index in found
  QHash<QString, int> byDevice;  // each key of a resolved device -> index in found
  const QList<QByteArray> lines = text.split('\n');
  const auto fail = [error](int line, const QString& why) {
    *error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return false;
  };
  for (int i = 0; i < lines.size(); ++i) {
    const int lineNumber = i + 1;
    QString line = QString::fromUtf8(lines[i]);
    // Everything from # on is a comment.
    if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0) line.truncate(hash);
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.isEmpty()) continue;
    if (fields.size() != 2)
      return fail(lineNumber, QStringLiteral("%1 fields where a line is NAME DEVICE: \"%2\"")
                                  .arg(fields.size())
                                  .arg(line.trimmed()));
    MachineEntry entry{fields[0], QString(), lineNumber};
    if (const history::NameRule rule = history::CheckMachineName(entry.name); rule != history::NameRule::Ok)
      return fail(lineNumber, QStringLiteral("\"%1\": %2").arg(history::ShownName(entry.name), history::NameRuleText(rule)));
    QString why;
    entry.device = CheckedDevice(fields[1], &why);
    if (entry.device.isEmpty()) return fail(lineNumber, why);
    // Names are compared lower-cased, so "Mill1" and "mill1" clash.
    if (const auto it = byName.constFind(entry.name.toLower()); it != byName.cend())
      return fail(lineNumber, QStringLiteral("the name %1 is already the machine's on line %2")
                                  .arg(entry.name)
                                  .arg(found[*it].line));
    // A resolver given by the caller replaces the default lookup.
    const QStringList keys = resolve ? resolve(entry.device) : ResolveDevice(entry.device);
    const auto shared = std::find_if(keys.cbegin(), keys.cend(), [&](const QString& k) { return byDevice.contains(k); });
    if (shared != keys.cend()) {
      const MachineEntry& other = found[byDevice.value(*shared)];
      QString same = entry.device;
      // When the two lines wrote one device differently, both spellings are shown.
      if (other.device != entry.device) same += QStringLiteral(" (the same device as %1)").arg(other.device);
      return fail(lineNumber, QStringLiteral("%1 is already the device of %2 on line %3: two machines on one device")
                                  .arg(same, other.name)
                                  .arg(other.line));
    }
    // Recorded only after every check has passed, so a failing line leaves no keys behind.
    byName.insert(entry.name.toLower(), int(found.size()));
    for (const QString& key : keys) byDevice.insert(key, int(found.size()));
    found << entry;
  }
  if (found.isEmpty()) {
    *error = QStringLiteral("no machine in it (one a line: NAME DEVICE)");
    return false;
  }
  *machines = found;
  return true;
}

bool ReadMachinesFile(const QString& path, QList<MachineEntry>* machines, QString* error) {
  QByteArray bytes;
  QString why;
  // The file is refused above the size limit before it is parsed; either failure is prefixed with
  // the path.
  if (!ReadWholeFile(path, &bytes, &why, kMaxMachinesFileBytes) || !ParseMachines(bytes, machines, &why)) {
    *error = QStringLiteral("%1: %2").arg(path, why);
    return false;
  }
  return true;
}

bool PickMachines(const QStringList& names, QList<MachineEntry>* machines, QString* error) {
  QList<MachineEntry> picked;
  // Every name is checked first, so an unknown name leaves *machines untouched.
  for (const QString& name : names) {
    const auto it = std::find_if(machines->cbegin(), machines->cend(),
                                 [&](const MachineEntry& m) { return m.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == machines->cend()) {
      *error = QStringLiteral("--only names %1, which the machines file does not hold").arg(name);
      return false;
    }
  }
  // The file's order is kept, not the --only order, and a name given twice picks its machine once.
  for (const MachineEntry& m : *machines)
    if (std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return m.name.compare(n, Qt::CaseInsensitive) == 0; }))
      picked << m;
  *machines = picked;
  return true;
}
