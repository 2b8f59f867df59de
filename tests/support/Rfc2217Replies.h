#pragma once
// What a device server (ser2net) says on a telnet(rfc2217) port, for tests that play one by
// hand: its greeting, its answers to our line settings, and the last of those settings.
#include <QByteArray>
#include <initializer_list>
#include <string>

#include "serial/Telnet.h"

namespace rfc2217replies {

inline QByteArray ComPortOption(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return QByteArray::fromStdString(telnet::Subnegotiation(telnet::kComPort, s));
}

// Sent at once on a new connection.
inline const QByteArray kGreeting = QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c");
// Our settings taken as asked: 9600 Bd, 8 data bits, no parity, 1 stop bit, no flow control.
inline const QByteArray kSettingsTaken = ComPortOption({101, 0, 0, 0x25, 0x80}) + ComPortOption({102, 8}) +
                                         ComPortOption({103, 1}) + ComPortOption({104, 1}) +
                                         ComPortOption({105, 1});
// The last of our settings: RTS on.
inline const QByteArray kRtsOn = ComPortOption({5, 11});

}  // namespace rfc2217replies
