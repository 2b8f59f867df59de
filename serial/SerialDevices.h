#pragma once
#include <QList>
#include <QString>

// The serial devices of this machine and the COM numbers that name them: what the options
// dialog and `parlix-cli ports` show, and the binding of an adapter to a COM number
// (the link <data root>/dosdevices/comN). Devices are looked for under
// platform::DeviceFolder(), which tests point at a folder of their own.
namespace serialdevices {

// One device that is there now.
struct SerialDevice {
  QString path;  // the name to bind: the stable serial/by-id/ name where the device has one
  QString name;  // readable: "FTDI FT232R USB UART A1B2C3" for a by-id name, else the file name
  QString node;  // the device it is now (by-id names are links to ttyUSBn, ttyACMn)
};

// serial/by-id/* first (sorted), then ttyUSB*, ttyACM* not named by one of those, then the
// ttyS* that answer as serial ports (most machines have device files for ports they lack).
QList<SerialDevice> PresentDevices();

// "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" -> "FTDI FT232R USB UART A1B2C3".
QString ReadableName(const QString& byIdFileName);

// What COMn stands for now.
struct PortMapping {
  int port = 0;
  QString device;        // the link's target, else <device folder>/ttyS<n-1>
  bool linked = false;   // <data root>/dosdevices/comN exists
  bool present = false;  // the device is there (a ttyS also answers as a serial port)
  bool network = false;  // the device is a device server's address (always counted present)
};
PortMapping MappingOf(int n);

// The mapping as the options dialog and `parlix-cli ports` show it: the device, or "—"
// when it is absent.
QString MappingText(const PortMapping& mapping);

// Makes COMn name `device`: <data root>/dosdevices/comN becomes a link to it, replacing
// whatever link was there in one step. `device` may be a device server's address
// (rfc2217://HOST:PORT, socket://HOST:PORT), which the link then holds as its text. False
// with the reason in *why (the system's, or what is wrong with the address).
bool BindPort(int n, const QString& device, QString* why);

}  // namespace serialdevices
