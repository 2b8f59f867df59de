#pragma once
#include <QString>
#include <atomic>
#include <thread>

// The simulated control reached over the network, as through a serial device server: a TCP
// port on the loopback addresses (127.0.0.1 and ::1) bridged to the control's
// pseudo-terminal. Raw, or Telnet with the COM port option (RFC 2217), where it takes
// BINARY and agrees to every line setting asked for. One client at a time; a second one is
// told "Port already in use" and closed, as ser2net does.
class SimListener {
 public:
  SimListener() = default;
  ~SimListener();
  SimListener(const SimListener&) = delete;
  SimListener& operator=(const SimListener&) = delete;

  // Listens on `port` (0: a free one) and bridges to the pseudo-terminal `device`.
  bool start(int port, bool telnet, const QString& device, QString* error);
  void stop();

  int port() const { return port_; }
  // "rfc2217://127.0.0.1:4001" or "socket://...".
  QString address() const;

 private:
  void run();

  bool telnet_ = false;
  int port_ = 0;
  int listeners_[2] = {-1, -1};  // IPv4, IPv6 (may stay closed where IPv6 is off)
  int line_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
