#pragma once
// Device servers that misbehave on purpose, on 127.0.0.1: each takes one connection at a
// time on a thread of its own, greets as ser2net does on a telnet(rfc2217) port and then
// keeps misbehaving until the client goes or the server is destroyed. Written without the
// program's Telnet code, so that the program is not tested by itself.
#include <QString>
#include <atomic>
#include <thread>

#include "support/Loopback.h"

class HostileServer {
 public:
  enum class Misdeed {
    // The start done; the control on 127.0.0.1:target answers through it until `goodBytes`
    // of its replies have passed (none: no control), then endless IAC NOP (what the client
    // sends is read).
    NopsAfterRows,
    // The start done, then endless IAC WILL 99; nothing more is read.
    WillStorm,
    // The start done, then IAC WILL SGA, IAC WONT SGA without end; nothing more is read.
    ToggleStorm,
    // The greeting, then endless IAC NOP; the line settings are read and never answered.
    FloodDuringStart,
    // The start done, then IAC SB 44 and bytes without an end (the client is read).
    EndlessSub,
    // No greeting: plain bytes without end from the connect on (the client is read).
    Noise,
  };

  explicit HostileServer(Misdeed misdeed, int target = 0, int goodBytes = 0);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  QString Url(const QString& scheme = QStringLiteral("rfc2217")) const { return listener_.Url(scheme); }
  int port() const { return listener_.port(); }
  // Misbehaving on a connection right now.
  bool Misbehaving() const { return misbehaving_; }
  int Connections() const { return connections_; }

 private:
  void Run();
  void Serve(int client);
  bool Start(int client);
  void Relay(int client);
  void Flood(int client, const QByteArray& pattern, const QByteArray& first, bool read);
  bool Stopped() const;

  const Misdeed misdeed_;
  const int target_;
  const int goodBytes_;
  LoopbackPeer listener_;
  int stopFd_ = -1;
  std::atomic<bool> misbehaving_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The peak resident memory of a running process (VmHWM of /proc/PID/status), in KiB; 0
// once it has gone.
long PeakResidentKb(long long pid);
