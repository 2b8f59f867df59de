#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The machines file of a fleet run: plain text, one machine a line, "NAME DEVICE"; "#"
// starts a comment; blank lines are skipped. DEVICE is COMn, a device path such as
// /dev/serial/by-id/..., or a device URL (rfc2217://HOST:PORT, socket://HOST:PORT).

struct MachineEntry {
  QString name;    // the machine's name in its history, OUT/NAME.par, snapshots and records
  QString device;  // as written, COMn upper-cased
  int line = 0;    // line number in the file, from 1
};

// What a device stands for, so that two spellings of one device are found: the path COMn
// names, a link's target; for a URL its host in lower case and each address it stands for,
// with the port, whatever the scheme. Two devices that share one of these are one.
using DeviceResolver = std::function<QStringList(const QString& device)>;
// The mapping of COMn through the data root, links followed, URLs' hosts looked up (names
// only when `lookUpNames`).
QStringList ResolveDevice(const QString& device, bool lookUpNames = true);

// The machines in file order. False with *error naming the line at fault ("line 4: ..."):
// a line that is not NAME DEVICE, a name that --machine refuses (with the rule it breaks),
// a bad device, a name used twice (in any case), two machines on one device, no machine.
// Without `resolve`, ResolveDevice.
bool ParseMachines(const QByteArray& text, QList<MachineEntry>* machines, QString* error,
                   const DeviceResolver& resolve = {});

// Reads and parses the file at path; errors start with the path.
bool ReadMachinesFile(const QString& path, QList<MachineEntry>* machines, QString* error);

// --only NAME,...: the machines named, in file order. False with *error for a name the file
// does not hold.
bool PickMachines(const QStringList& names, QList<MachineEntry>* machines, QString* error);
