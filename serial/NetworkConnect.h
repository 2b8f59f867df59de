#pragma once
#include <chrono>
#include <string>

#include "serial/DeviceUrl.h"

// The connection under a network line: name lookup and TCP connect within one deadline,
// blocking sends and waits with a deadline, the texts of their failures. Internal to the
// network line.
namespace netdev {

using Clock = std::chrono::steady_clock;

// A connected, non-blocking TCP socket with Nagle off. Raises EInOutError naming the
// server: host not found, nobody listening, no connection within `bound`, any other
// failure with the system's text.
int ConnectTo(const DeviceUrl& url, std::chrono::milliseconds bound);

// Sends all of `bytes` before `deadline`: 0, or the error number (ETIMEDOUT: no room in
// time). SendAll raises as above instead.
int TrySendAll(int fd, const std::string& bytes, Clock::time_point deadline);
void SendAll(int fd, const DeviceUrl& url, const std::string& bytes, Clock::time_point deadline);

// Waits until fd is readable or the deadline has passed (false).
bool WaitReadable(int fd, Clock::time_point deadline);

// Raises EInOutError(code, text). The address itself is named by whoever shows the error,
// as the device of a local port is.
[[noreturn]] void Fail(const DeviceUrl& url, int code, const std::string& text);

// The system's text for an error number.
std::string SystemText(int code);

// What a server wrote before it closed, as a message can quote it: the last run of
// printable characters (line ends and Telnet commands dropped), or nothing when there is
// none worth quoting.
std::string QuotedText(const std::string& bytes);

}  // namespace netdev
