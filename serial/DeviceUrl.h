#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A control reached through a serial device server on the network: socket://HOST:PORT (raw
// TCP, the server sets the line up) or rfc2217://HOST:PORT (Telnet with the COM port
// option: we set the line up). HOST is a name, an IPv4 address or an IPv6 address in
// brackets ([::1], [fe80::1%eth0]).
namespace netdev {

enum class Scheme { Socket, Rfc2217 };

struct DeviceUrl {
  Scheme scheme = Scheme::Socket;
  std::string host;   // without the brackets of an IPv6 address
  uint16_t port = 0;
  std::string text;   // as the user wrote it, for messages
};

// Whether `device` is written as an address (NAME://...) rather than a device path. Any
// such name counts, also one we cannot read, so that it is refused with a reason instead of
// being looked for as a file.
bool LooksLikeUrl(const std::string& device);

// False with the reason in *why (naming the text and the two forms we take).
bool ParseDeviceUrl(const std::string& device, DeviceUrl* out, std::string* why);

// "10.1.2.3 port 4001", "::1 port 4001": the server as messages name it.
std::string ServerName(const DeviceUrl& url);

// The addresses the server's host stands for, each as "ADDRESS port PORT" (an IPv4 address
// in IPv6 form written as IPv4, a zone kept): what two spellings of one server share. A
// name is looked up only when `lookUpNames`, within the connect bound; none found: none.
std::vector<std::string> ServerEndpoints(const DeviceUrl& url, bool lookUpNames);

}  // namespace netdev
