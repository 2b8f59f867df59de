#pragma once
#include <QString>

// Where the program keeps its files, and how the Windows paths it speaks of
// ("C:\Programme\Parlix\parlix.cfg") become host paths.
namespace platform {

// $PARLIX_HOME, else $XDG_DATA_HOME/parlix, else ~/.local/share/parlix. Read each call,
// so tests can point it elsewhere.
QString DataRoot();

// "C:\A\B\" -> "<root>/drive_c/A/B/". Other drive letters map to drive_<letter>.
// A path that is not a drive path is returned with backslashes turned into slashes.
QString HostPath(const QString& windowsPath);

// <root>/dosdevices/comN, the link that names the device of port N.
QString PortLinkPath(int n);

// The device that COMn stands for: the target of the dosdevices link when it exists,
// else <device folder>/ttyS<n-1>. A link may name a device server (rfc2217://HOST:PORT,
// socket://HOST:PORT): its text is returned as it stands.
QString PortDevicePath(int n);
// The same, where a run names its device itself (parlix-cli --device): `chosen` when it
// is not empty.
QString PortDevicePath(int n, const QString& chosen);

// Which device port n is, for an error message: "COM2 → /dev/ttyUSB0", or
// "COM2 → /dev/ttyS1 (no link)" where no dosdevices link names it. Empty for n < 1.
QString PortLabel(int n);

// The folder that stands for /dev where serial devices are looked for: $PARLIX_DEV when
// set (tests point it at a folder of links to pseudo-terminals, with serial/by-id/ in it),
// else /dev. Read each call.
QString DeviceFolder();

// The folder that stands for /sys, where the kernel tells which serial ports have a UART
// (class/tty/<name>/type): $PARLIX_SYS when set (tests), else /sys. Read each call.
QString SysFolder();

}  // namespace platform
