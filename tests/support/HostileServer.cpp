#include "support/HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>

namespace {

constexpr char kIac = char(0xFF);

// ser2net's first words on a telnet(rfc2217) port, and its answers to 9600 Bd 8N1 without
// flow control.
const QByteArray kGreeting = QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c");
const QByteArray kSettingsTaken = QByteArray::fromHex(
    "fffa2c6500002580fff0"
    "fffa2c6608fff0"
    "fffa2c6701fff0"
    "fffa2c6801fff0"
    "fffa2c6901fff0");
// The last of the client's settings: RTS on.
const QByteArray kRtsOn = QByteArray::fromHex("fffa2c050bfff0");

bool SendAll(int fd, const char* bytes, qsizetype n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, bytes, size_t(n), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= w;
  }
  return true;
}

// The data in what a Telnet client sent: doubled 0xFF undoubled, commands and
// subnegotiations dropped.
class DataOf {
 public:
  QByteArray Take(const char* bytes, qsizetype n) {
    QByteArray data;
    for (qsizetype i = 0; i < n; ++i) {
      const char b = bytes[i];
      switch (state_) {
        case 0:  // data
          if (b == kIac) state_ = 1;
          else data.append(b);
          break;
        case 1:  // after IAC
          if (b == kIac) {
            data.append(b);
            state_ = 0;
          } else if (uchar(b) >= 251) {
            state_ = 2;
          } else if (uchar(b) == 250) {
            state_ = 3;
          } else {
            state_ = 0;
          }
          break;
        case 2:  // the option of a negotiation
          state_ = 0;
          break;
        case 3:  // inside a subnegotiation
          if (b == kIac) state_ = 4;
          break;
        case 4:  // IAC inside a subnegotiation
          state_ = uchar(b) == 240 ? 0 : 3;
          break;
      }
    }
    return data;
  }

 private:
  int state_ = 0;
};

}  // namespace

HostileServer::HostileServer(Misdeed misdeed, int target, int goodBytes)
    : misdeed_(misdeed), target_(target), goodBytes_(goodBytes), listener_(false, 8) {
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

HostileServer::~HostileServer() {
  const uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
  ::close(stopFd_);
}

bool HostileServer::Stopped() const {
  pollfd p{stopFd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void HostileServer::Run() {
  while (!Stopped()) {
    pollfd fds[2] = {{listener_.ListeningFd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN)) continue;
    const int client = ::accept4(listener_.ListeningFd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    Serve(client);
    misbehaving_ = false;
    ::close(client);
  }
}

void HostileServer::Serve(int client) {
  if (misdeed_ == Misdeed::Noise) return Flood(client, QByteArray("N"), {}, true);
  if (!SendAll(client, kGreeting.constData(), kGreeting.size())) return;
  if (misdeed_ == Misdeed::FloodDuringStart) return Flood(client, QByteArray("\xff\xf1", 2), {}, true);
  if (!Start(client)) return;
  switch (misdeed_) {
    case Misdeed::NopsAfterRows: return Relay(client);
    case Misdeed::WillStorm: return Flood(client, QByteArray("\xff\xfb\x63", 3), {}, false);
    case Misdeed::ToggleStorm: return Flood(client, QByteArray("\xff\xfb\x03\xff\xfc\x03", 6), {}, false);
    case Misdeed::EndlessSub: return Flood(client, QByteArray("A"), QByteArray("\xff\xfa\x2c\x07", 4), true);
    case Misdeed::FloodDuringStart:
    case Misdeed::Noise: return;
  }
}

// Reads the client's start up to its RTS setting and takes its settings.
bool HostileServer::Start(int client) {
  QByteArray heard;
  QElapsedTimer clock;
  clock.start();
  while (!heard.contains(kRtsOn)) {
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int left = 10000 - int(clock.elapsed());
    if (left <= 0 || ::poll(fds, 2, left) <= 0 || (fds[1].revents & POLLIN)) return false;
    char buffer[512];
    const ssize_t r = ::recv(client, buffer, sizeof buffer, 0);
    if (r <= 0) return false;
    heard.append(buffer, r);
  }
  return SendAll(client, kSettingsTaken.constData(), kSettingsTaken.size());
}

// The control's replies pass, doubled where they hold 0xFF, until enough have; then the flood.
void HostileServer::Relay(int client) {
  if (goodBytes_ == 0) return Flood(client, QByteArray("\xff\xf1", 2), {}, true);
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(target_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(upstream);
    return;
  }
  DataOf fromClient;
  int relayed = 0;
  while (relayed < goodBytes_) {
    pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
    if (fds[2].revents & POLLIN) break;
    char buffer[4096];
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t r = ::recv(client, buffer, sizeof buffer, 0);
      if (r <= 0) break;
      const QByteArray data = fromClient.Take(buffer, r);
      if (!SendAll(upstream, data.constData(), data.size())) break;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t r = ::recv(upstream, buffer, sizeof buffer, 0);
      if (r <= 0) break;
      QByteArray escaped;
      for (ssize_t i = 0; i < r; ++i) {
        escaped.append(buffer[i]);
        if (buffer[i] == kIac) escaped.append(kIac);
      }
      if (!SendAll(client, escaped.constData(), escaped.size())) break;
      relayed += int(r);
    }
  }
  ::close(upstream);
  if (relayed >= goodBytes_) Flood(client, QByteArray("\xff\xf1", 2), {}, true);
}

// `first`, then `pattern` as fast as the client takes it, until it goes or the server
// ends; what it sends meanwhile is read and dropped when `read`, else left unread.
void HostileServer::Flood(int client, const QByteArray& pattern, const QByteArray& first, bool read) {
  if (!first.isEmpty() && !SendAll(client, first.constData(), first.size())) return;
  misbehaving_ = true;
  const int room = 4 * 1024 * 1024;
  ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  QByteArray block;
  while (block.size() < 64 * 1024) block += pattern;
  const qsizetype whole = block.size();
  block += pattern;  // room to start anywhere in the pattern
  qint64 sent = 0;
  for (;;) {
    pollfd fds[2] = {{client, short(POLLOUT | (read ? POLLIN : 0)), 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) return;
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
    if (read && (fds[0].revents & POLLIN)) {
      char buffer[4096];
      if (::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) == 0) return;
    }
    // As much as the socket takes: the client is never left without bytes waiting.
    while (fds[0].revents & POLLOUT) {
      // The stream stays whole patterns: a cut one would turn into data on the client.
      const qsizetype at = qsizetype(sent % pattern.size());
      const ssize_t w = ::send(client, block.constData() + at, size_t(whole), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && errno != EAGAIN && errno != EINTR) return;
      if (w <= 0) break;
      sent += w;
    }
  }
}

long PeakResidentKb(long long pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}
