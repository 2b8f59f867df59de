#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "serial/PortLine.h"

// A control behind a serial device server: the service's line over a TCP connection, raw
// (socket://) or Telnet with the COM port option (rfc2217://). POSIX sockets, no Qt: the
// service's threads read and write it as they do a serial device.
namespace netdev {

// How long a connection may take, name lookup included; then how long a device server may
// take to answer the line settings.
constexpr std::chrono::milliseconds kConnectBound{5000};
constexpr std::chrono::milliseconds kAnswerBound{3000};

// Connects to the server `device` names (socket://HOST:PORT or rfc2217://HOST:PORT) and,
// for rfc2217://, sets its line to 9600 Bd 8N1 without flow control and checks that it did.
// Raises EInOutError with a text that says what went wrong: an address we cannot read, a
// host not found, nobody listening, no connection in time, a server that refuses the port
// or the line settings.
// `closedJustNow`: a refusal of the port ("in use") is met by asking again a few times
// within the connect bound, as the server may not have seen our close of a moment ago.
std::unique_ptr<serialcore::PortLine> OpenNetworkLine(const std::string& device, bool closedJustNow = false);

}  // namespace netdev
