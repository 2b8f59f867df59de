#pragma once
// Network peers for the tests, on the loopback addresses only: a free port, and a server the
// test plays by hand (accepts, reads, writes, hangs up) to see what goes over the wire.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// A TCP port on 127.0.0.1 (or ::1) that nothing listens on now (the kernel's pick).
int FreeTcpPort(bool ipv6 = false);

class LoopbackPeer {
 public:
  // Listens on 127.0.0.1, or ::1, with room for `backlog` connections not yet accepted.
  explicit LoopbackPeer(bool ipv6 = false, int backlog = 4);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int port() const { return port_; }
  // "socket://127.0.0.1:P", "rfc2217://[::1]:P".
  QString Url(const QString& scheme) const;

  // Takes the next connection (the one before is closed); false when none comes in time.
  bool Accept(int timeoutMs = 5000);
  // Whether another connection comes in within the time (it is not taken).
  bool ConnectionWaiting(int timeoutMs);
  bool Send(const QByteArray& bytes);
  // What the client sent until `enough` says so, or the time is up, or it hung up.
  QByteArray ReadUntil(const std::function<bool(const QByteArray&)>& enough, int timeoutMs = 5000);
  QByteArray Read(int count, int timeoutMs = 5000) {
    return ReadUntil([count](const QByteArray& b) { return b.size() >= count; }, timeoutMs);
  }
  // True once the client has closed its side (what it sent is read and dropped).
  bool ClientHungUp(int timeoutMs = 5000);
  void CloseClient();
  int ListeningFd() const { return listen_; }

 private:
  bool ipv6_;
  int listen_ = -1;
  int client_ = -1;
  int port_ = 0;
};

// A device server whose first connection reaches the server on 127.0.0.1 port `target`,
// byte for byte both ways, on a thread of its own; every connection after it is taken and
// never answered.
class LoopbackRelay {
 public:
  explicit LoopbackRelay(int target);
  ~LoopbackRelay();
  LoopbackRelay(const LoopbackRelay&) = delete;
  LoopbackRelay& operator=(const LoopbackRelay&) = delete;
  QString Url(const QString& scheme) const { return listener_.Url(scheme); }
  // Connections taken so far.
  int Connections() const { return connections_; }

 private:
  void Run(int target);
  LoopbackPeer listener_;
  int stopFd_ = -1;  // eventfd: ends the relay
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Whether a TCP port on 127.0.0.1 or ::1 is being listened on (read from /proc/net, so that
// a server can be waited for without connecting to it).
bool TcpPortListening(int port);
