/*
 * Lists the mappings of ports 1 to kDialogPorts and the serial devices present, either as plain
 * lines or as one indented JSON document. Both paths print to out and return ExitDone. Each port
 * line is built by PortLine and each device line by DeviceLine.
 */
#include "cli/CliPorts.h"

#include "cli/CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "cli/CliArguments.h"
#include "serial/SerialDevices.h"

namespace {

// The ports the options dialog offers.
constexpr int kDialogPorts = 4;

// The line is "COM<n>" and the mapping text. When the mapped device is not present, it gets the
// suffix "(<device> is absent)".
QString PortLine(const serialdevices::PortMapping& m) {
  const QString line = QStringLiteral("COM%1  %2").arg(m.port).arg(serialdevices::MappingText(m));
  return m.present ? line : line + QStringLiteral("  (%1 is absent)").arg(m.device);
}

// The path, the readable name where it says more than the file name, and the device the
// path stands for where that is another.
QString DeviceLine(const serialdevices::SerialDevice& d) {
  QString line = QStringLiteral("  ") + d.path;
  // The name is added only when the path does not already end in "/" plus the name. For example,
  // path "/dev/x" with name "x" prints the path alone.
  if (!d.path.endsWith(QLatin1Char('/') + d.name)) line += QStringLiteral("  ") + d.name;
  // The node is shown in parentheses only when it differs from the path.
  if (d.node != d.path) line += QStringLiteral("  (%1)").arg(d.node);
  return line;
}

}  // namespace

int ListPorts(bool json, CliStream& out) {
  QList<serialdevices::PortMapping> ports;
  // Ports are numbered from 1, so this asks for ports 1 to 4 in order.
  for (int n = 1; n <= kDialogPorts; ++n) ports << serialdevices::MappingOf(n);
  const QList<serialdevices::SerialDevice> devices = serialdevices::PresentDevices();

  if (json) {
    QJsonArray portArray, deviceArray;
    for (const auto& m : ports)
      portArray.append(QJsonObject{{"port", m.port}, {"device", m.device}, {"linked", m.linked},
                                   {"present", m.present}, {"network", m.network}});
    for (const auto& d : devices)
      deviceArray.append(QJsonObject{{"path", d.path}, {"name", d.name}, {"node", d.node}});
    const QJsonObject doc{{"command", QStringLiteral("ports")}, {"ports", portArray},
                          {"devices", deviceArray}, {"exit", int(ExitDone)}};
    const QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    cli::WriteBytes(out, bytes);
    return ExitDone;
  }
  for (const auto& m : ports) cli::Print(out, PortLine(m));
  // A blank line separates the port list from the device list.
  cli::Print(out, QString());
  // With no devices the heading itself says "none", so no device lines follow.
  cli::Print(out, devices.isEmpty() ? QStringLiteral("Serial devices: none") : QStringLiteral("Serial devices:"));
  for (const auto& d : devices) cli::Print(out, DeviceLine(d));
  return ExitDone;
}
