#pragma once
#include <QString>

// The machine on each COM port, as the options dialog names it, kept with the port's binding
// from one run to the next: <data root>/machines.cfg, a line "COMn=NAME" for each named port
// (parlix.cfg keeps its three lines).
namespace config {

QString PortMachinesPath();
// The name given to port `port`; empty for none, or where the file cannot be read.
QString MachineOnPort(int port);
// Gives port `port` the name `name` (empty: none); false with the reason where the file
// cannot be written. The other ports keep theirs.
bool NameMachineOnPort(int port, const QString& name, QString* reason);

}  // namespace config
