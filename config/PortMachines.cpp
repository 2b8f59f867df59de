/*
 * Keeps a name for each COM port in a small text file, holding no state between calls. Every call
 * reads the whole file afresh into a map from port to name. A change edits that map and rewrites
 * the whole file from it.
 */
#include "config/PortMachines.h"

#include <QMap>

#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace config {

namespace {

constexpr qint64 kMaxBytes = 64 * 1024;

// Port number -> name; lines that are not "COMn=NAME" are passed over.
QMap<int, QString> ReadNames() {
  QMap<int, QString> names;
  QByteArray bytes;
  QString reason;
  if (!ReadWholeFile(PortMachinesPath(), &bytes, &reason, kMaxBytes)) return names;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq < 4 requires at least one character between "COM" and "=", so "COM=X" (eq 3) is passed
    // over.
    if (!line.startsWith(QLatin1String("COM")) || eq < 4) continue;
    bool ok = false;
    // For "COM12=Press", eq is 5 and mid(3, 2) gives "12"; any non-digit makes toInt fail and the
    // line is skipped.
    const int port = line.mid(3, eq - 3).toInt(&ok);
    const QString name = line.mid(eq + 1).trimmed();
    // A later line for the same port replaces an earlier one.
    if (ok && port > 0 && !name.isEmpty()) names.insert(port, name);
  }
  return names;
}

}  // namespace

QString PortMachinesPath() { return platform::DataRoot() + QStringLiteral("/machines.cfg"); }

QString MachineOnPort(int port) { return ReadNames().value(port); }

bool NameMachineOnPort(int port, const QString& name, QString* reason) {
  QMap<int, QString> names = ReadNames();
  // An unchanged name returns true without touching the file.
  if (names.value(port) == name.trimmed()) return true;
  if (name.trimmed().isEmpty())
    names.remove(port);
  else
    names.insert(port, name.trimmed());
  QByteArray bytes;
  // QMap iterates in ascending key order, so the file is rewritten sorted by port number.
  for (auto it = names.begin(); it != names.end(); ++it)
    bytes += QStringLiteral("COM%1=%2\n").arg(it.key()).arg(it.value()).toUtf8();
  return StoreFileSafely(PortMachinesPath(), bytes, reason);
}

}  // namespace config
