#include "sim/SimListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimTelnet.h"

namespace {

QString SystemError(const QString& what) {
  return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
}

// A listening socket on the loopback address of `family` at `port`; -1 with errno.
int Listen(int family, int port) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage addr{};
  socklen_t length;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *a;
  } else {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    a->sin6_addr = in6addr_loopback;
    length = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd, 4) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return 0;
  return ntohs(addr.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
}

// Writes all of `bytes`, waiting for room; false when the other end has gone.
bool SendAll(int fd, const std::string& bytes, bool socket) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

SimListener::~SimListener() { stop(); }

QString SimListener::address() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(telnet_ ? "rfc2217" : "socket").arg(port_);
}

bool SimListener::start(int port, bool telnet, const QString& device, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  telnet_ = telnet;
  listeners_[0] = Listen(AF_INET, port);
  if (listeners_[0] < 0) return fail(SystemError(QStringLiteral("127.0.0.1 port %1").arg(port)));
  port_ = PortOf(listeners_[0]);
  // ::1 on the same port where the machine has IPv6; without it the IPv4 port does.
  listeners_[1] = Listen(AF_INET6, port_);
  line_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line_ < 0) return fail(SystemError(device));
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return fail(SystemError(QStringLiteral("eventfd")));
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void SimListener::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) { /* the flag alone ends the loop at its next wake */ }
    thread_.join();
  }
  for (int* fd : {&listeners_[0], &listeners_[1], &line_, &wake_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SimListener::run() {
  int client = -1;
  std::unique_ptr<simtelnet::ServerSession> session;
  char buf[4096];
  auto drop = [&] {
    ::close(client);
    client = -1;
    session.reset();
  };
  while (!stopping_) {
    pollfd p[5] = {{listeners_[0], POLLIN, 0}, {listeners_[1], POLLIN, 0}, {line_, POLLIN, 0},
                   {client, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(p, 5, -1) < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (p[2].revents & POLLIN) {
      const ssize_t n = ::read(line_, buf, sizeof buf);
      // The control's answers; with nobody connected they go nowhere, as on an open line.
      if (n > 0 && client >= 0) {
        const std::string bytes(buf, size_t(n));
        if (!SendAll(client, telnet_ ? simtelnet::Escape(bytes) : bytes, true)) drop();
      }
    }
    // All the client sent, up to its goodbye.
    while (client >= 0 && (p[3].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        drop();
        break;
      }
      std::string data(buf, size_t(n)), reply;
      if (session) {
        data.clear();
        session->Feed(buf, size_t(n), &data, &reply);
      }
      if (!reply.empty() && !SendAll(client, reply, true)) {
        drop();
        break;
      }
      SendAll(line_, data, false);
    }
    // A new client after the old one's goodbye, read above: a client that reconnects at once
    // is not refused for its own old connection.
    for (int i = 0; i < 2; ++i) {
      if (!(p[i].revents & POLLIN)) continue;
      const int fd = ::accept4(listeners_[i], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (client >= 0) {
        SendAll(fd, "Port already in use\r\n", true);
        // What it sent already is read first, so that it gets the text, not a reset.
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
        continue;
      }
      client = fd;
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      if (telnet_) {
        session = std::make_unique<simtelnet::ServerSession>();
        if (!SendAll(client, session->Greeting(), true)) drop();
      }
    }
  }
  if (client >= 0) ::close(client);
}
