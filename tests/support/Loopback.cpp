/*
 * Plain POSIX sockets on the loopback addresses. Bound makes a socket on a port the kernel picks;
 * FreeTcpPort closes it again, and LoopbackPeer listens on it and holds one accepted client at a
 * time, reading against a deadline that starts with the call. LoopbackRelay's thread polls a stop
 * eventfd, its peer's listening socket and both ends of one relayed connection.
 */
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <vector>

namespace {

// Port 0 lets the kernel choose, and getsockname reads the port actually bound into *boundPort. On
// a failed socket or bind the result is -1 and *boundPort is left untouched.
int Bound(bool ipv6, int port, int* boundPort) {
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage addr{};
  socklen_t length;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    a->sin6_port = htons(uint16_t(port));
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(uint16_t(port));
    length = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    ::close(fd);
    return -1;
  }
  length = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  *boundPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return fd;
}

// The time left of timeoutMs, never below 0: with 5000 ms and 5200 elapsed, poll gets 0 and
// returns at once.
int Left(const QElapsedTimer& clock, int timeoutMs) {
  return qMax(0, timeoutMs - int(clock.elapsed()));
}

}  // namespace

int FreeTcpPort(bool ipv6) {
  int port = 0;
  const int fd = Bound(ipv6, 0, &port);
  if (fd >= 0) ::close(fd);
  return port;
}

LoopbackPeer::LoopbackPeer(bool ipv6, int backlog) : ipv6_(ipv6) {
  listen_ = Bound(ipv6, 0, &port_);
  if (listen_ >= 0 && ::listen(listen_, backlog) != 0) {
    ::close(listen_);
    listen_ = -1;
  }
}

LoopbackPeer::~LoopbackPeer() {
  CloseClient();
  if (listen_ >= 0) ::close(listen_);
}

QString LoopbackPeer::Url(const QString& scheme) const {
  return QStringLiteral("%1://%2:%3").arg(scheme, ipv6_ ? QStringLiteral("[::1]") : QStringLiteral("127.0.0.1")).arg(port_);
}

bool LoopbackPeer::Accept(int timeoutMs) {
  CloseClient();
  pollfd p{listen_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  client_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  return client_ >= 0;
}

bool LoopbackPeer::ConnectionWaiting(int timeoutMs) {
  pollfd p{listen_, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

bool LoopbackPeer::Send(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE;
    // partial sends loop, and EINTR retries.
    const ssize_t w = ::send(client_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

QByteArray LoopbackPeer::ReadUntil(const std::function<bool(const QByteArray&)>& enough, int timeoutMs) {
  QByteArray got;
  QElapsedTimer clock;
  clock.start();
  // enough is asked before any read, so a predicate true on empty input returns at once; a
  // timeout, a poll error or a hang-up returns what has come so far.
  while (!enough(got)) {
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, Left(clock, timeoutMs)) <= 0) break;
    char buf[4096];
    const ssize_t r = ::recv(client_, buf, sizeof buf, 0);
    if (r <= 0) break;
    got.append(buf, int(r));
  }
  return got;
}

bool LoopbackPeer::ClientHungUp(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, Left(clock, timeoutMs)) <= 0) return false;
    char buf[4096];
    const ssize_t r = ::recv(client_, buf, sizeof buf, 0);
    // The data is dropped. An orderly close, or any error but EINTR, counts as hung up; running
    // out of time gives false.
    if (r == 0 || (r < 0 && errno != EINTR)) return true;
  }
}

void LoopbackPeer::CloseClient() {
  if (client_ >= 0) ::close(client_);
  client_ = -1;
}

bool TcpPortListening(int port) {
  // Port 5000 gives ":1388 ". With a blank added to a local_address such as "0100007F:1388", only
  // that exact port matches, on any local address in either table. The table's header line never
  // matches.
  const QString hex = QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      // sl local_address rem_address st ...; 0A is LISTEN.
      if (fields.size() > 3 && (fields[1] + ' ').endsWith(hex.toLatin1()) && fields[3] == "0A") return true;
    }
  }
  return false;
}

LoopbackRelay::LoopbackRelay(int target) : listener_(false, 8) {
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  // Started last, once listener_ and stopFd_ exist, because the thread uses both.
  thread_ = std::thread([this, target] { Run(target); });
}

LoopbackRelay::~LoopbackRelay() {
  const uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  // The eventfd write wakes the thread's poll. Joining before the close keeps the thread from
  // polling a closed descriptor.
  thread_.join();
  ::close(stopFd_);
}

void LoopbackRelay::Run(int target) {
  std::vector<int> held;  // the connections after the first, never answered
  int client = -1, server = -1;
  char buffer[4096];
  for (;;) {
    // poll ignores the negative client and server entries until a connection is relayed.
    pollfd p[4] = {{stopFd_, POLLIN, 0}, {listener_.ListeningFd(), POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 4, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) break;
    if (p[1].revents) {
      const int taken = ::accept4(listener_.ListeningFd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (taken < 0) continue;
      // Only the connection counted as 0 is relayed. Later ones, even after it has ended, are kept
      // open unanswered until the relay stops.
      if (connections_++ > 0) {
        held.push_back(taken);
        continue;
      }
      client = taken;
      server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(target));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // A failed connect to target ends the thread; the cleanup below closes both descriptors.
      if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
      continue;
    }
    // When both ends are readable the client is served first, and the other end on the next round.
    const int from = p[2].revents ? client : p[3].revents ? server : -1;
    if (from < 0) continue;
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0 || ::write(from == client ? server : client, buffer, size_t(n)) != n) {
      // The first connection is over; the relay goes on taking the ones after it.
      ::close(client);
      ::close(server);
      client = server = -1;
    }
  }
  for (int fd : held) ::close(fd);
  if (client >= 0) ::close(client);
  if (server >= 0) ::close(server);
}
