#include "serial/NetworkLine.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/NetworkConnect.h"
#include "serial/PortDevice.h"
#include "serial/Rfc2217.h"
#include "serial/SerialErrors.h"

namespace netdev {
namespace {

using rfc2217::ClientSession;

// The last bytes received are kept for the message of a close: ser2net, for one, says why
// it refuses a port and then closes.
constexpr size_t kSaidKept = 160;

// A server may send Telnet commands without end, or bytes nobody asked for: one read takes
// at most this much off the socket, then gives the service's input lock back.
constexpr size_t kReadBudget = 64 * 1024;

// What is held for a server that does not read: one frame (each 0xFF doubled) and a few
// answers to its negotiation.
constexpr size_t kHeldBound = 16 * 1024;

void Keep(std::string* said, const char* bytes, size_t n) {
  said->append(bytes, n);
  if (said->size() > kSaidKept) said->erase(0, said->size() - kSaidKept);
}

// A server that sends each byte of a reply as it comes off its serial line, with Nagle's
// rule on its side, sends the next byte only once the one before is acknowledged; a delayed
// acknowledgement (up to 40 ms) would then hold up every reply. Linux forgets this setting
// after a while, so it is set again after every read.
void AckAtOnce(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

[[noreturn]] void Refused(const DeviceUrl& url, const std::string& said) {
  const std::string text = QuotedText(said);
  if (text.empty()) Fail(url, ECONNRESET, "the device server closed the connection at once");
  Fail(url, EBUSY, "the device server refused the port: " + text);
}

// A Telnet server opens with a negotiation; no control's reply starts that way.
bool OpensWithTelnet(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == telnet::kIac &&
         static_cast<uint8_t>(bytes[1]) >= telnet::kWill && static_cast<uint8_t>(bytes[1]) <= telnet::kDont;
}

// Raw bytes to a Telnet server would lose every 0xFF of a frame.
std::string SpeaksTelnet(const DeviceUrl& url) {
  return "the device server speaks Telnet, not raw TCP: use rfc2217://" + url.text.substr(url.text.find("://") + 3);
}

class NetworkLine : public serialcore::PortLine {
 public:
  NetworkLine(int fd, DeviceUrl url, std::unique_ptr<ClientSession> session, std::string said)
      : fd_(fd), url_(std::move(url)), session_(std::move(session)), said_(std::move(said)), buffer_(8192) {
    heard_ = !said_.empty();
  }
  ~NetworkLine() override { ::close(fd_); }

  int Descriptor() const override { return fd_; }

  ssize_t Read(uint8_t* into, size_t room) override {
    size_t budget = kReadBudget;
    return Take(into, room, &budget);
  }

  ssize_t Write(const uint8_t* bytes, size_t n) override {
    std::lock_guard<std::mutex> lk(outMutex_);
    if (!held_.empty()) {
      Flush();
      if (Gone()) return LostWrite();
      if (!held_.empty()) {
        errno = EAGAIN;
        return -1;
      }
    }
    if (n == 0) return 0;
    // Set before the bytes leave, so that no answer can come back ahead of it.
    written_ = true;
    const std::string data(reinterpret_cast<const char*>(bytes), n);
    held_ = session_ ? ClientSession::Encode(data) : data;
    Flush();
    if (Gone()) return LostWrite();
    return static_cast<ssize_t>(n);
  }

  bool Holding() const override {
    std::lock_guard<std::mutex> lk(outMutex_);
    return !held_.empty();
  }

  void DiscardInput() override {
    // What waits in the socket now is dropped as a serial driver drops its queue; the Telnet
    // commands among it are still answered. Bytes that keep coming are not waited out.
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    size_t budget = static_cast<size_t>(waiting);
    uint8_t scratch[4096];
    while (budget > 0 && Take(scratch, sizeof scratch, &budget) > 0) {
    }
  }

  // Bytes on their way through the network cannot be called back.
  void DiscardOutput() override {}

  [[noreturn]] void ThrowGone() const override {
    std::lock_guard<std::mutex> lk(goneMutex_);
    if (!goneReason_.empty()) Fail(url_, EPROTO, goneReason_);
    const std::string text = QuotedText(goneSaid_);
    if (goneError_ != 0) Fail(url_, goneError_, "connection to the device server lost: " + SystemText(goneError_));
    if (!written_ && !text.empty()) Fail(url_, EBUSY, "the device server refused the port: " + text);
    Fail(url_, ECONNRESET, "the device server closed the connection" + (text.empty() ? "" : " (it said: " + text + ")"));
  }

  bool LossEndsUse() const override {
    // A server that closes before anything was sent, saying why, has refused the port.
    std::lock_guard<std::mutex> lk(goneMutex_);
    return written_ || !goneReason_.empty() || !QuotedText(goneSaid_).empty();
  }

 private:
  // Received data for the program, from at most *budget bytes off the socket (less what it
  // took): 0 once nothing waits or the budget is spent with no data among the bytes.
  ssize_t Take(uint8_t* into, size_t room, size_t* budget) {
    while (*budget > 0) {
      const size_t ask = std::min({room, buffer_.size(), *budget});
      const ssize_t r = ::recv(fd_, buffer_.data(), ask, MSG_DONTWAIT);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      AckAtOnce(fd_);
      if (r <= 0) {
        MarkGone(r == 0 ? 0 : errno);
        return -1;
      }
      *budget -= static_cast<size_t>(r);
      std::string data;
      if (session_) {
        std::string reply;
        session_->Feed(buffer_.data(), static_cast<size_t>(r), &data, &reply);
        if (!reply.empty()) SendControl(reply);
        if (session_->phase() == ClientSession::Phase::Failed) {
          MarkGone(EPROTO, session_->Reason());
          return -1;
        }
        if (Gone()) return -1;
      } else {
        data.assign(reinterpret_cast<const char*>(buffer_.data()), static_cast<size_t>(r));
        if (!heard_ && OpensWithTelnet(data)) {
          MarkGone(EPROTO, SpeaksTelnet(url_));
          return -1;
        }
        heard_ = true;
      }
      Keep(&said_, data.data(), data.size());
      // Nothing was asked yet: these bytes answer nothing (a server's greeting, a line's
      // noise) and never reach the program.
      if (data.empty() || !written_) continue;
      std::memcpy(into, data.data(), data.size());
      return static_cast<ssize_t>(data.size());
    }
    return 0;
  }

  bool Gone() const {
    std::lock_guard<std::mutex> lk(goneMutex_);
    return gone_;
  }

  void MarkGone(int error, const std::string& reason = {}) {
    std::lock_guard<std::mutex> lk(goneMutex_);
    if (gone_) return;
    gone_ = true;
    goneError_ = error;
    goneReason_ = reason;
    goneSaid_ = said_;
  }

  ssize_t LostWrite() {
    held_.clear();
    errno = EIO;
    return -1;
  }

  // An answer to the server's negotiation, from the reading side; behind any bytes held.
  // Should the socket be full it goes with the next write. A server that keeps negotiating
  // and reads nothing ends the connection instead of filling memory.
  void SendControl(const std::string& bytes) {
    std::lock_guard<std::mutex> lk(outMutex_);
    held_ += bytes;
    Flush();
    if (held_.size() <= kHeldBound) return;
    held_.clear();
    MarkGone(EPROTO, "the device server reads none of our answers to its Telnet negotiation");
  }

  // Output lock held.
  void Flush() {
    while (!held_.empty()) {
      const ssize_t w = ::send(fd_, held_.data(), held_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        held_.erase(0, static_cast<size_t>(w));
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // Reading said it first where the server closed; this is the other way to learn it.
      {
        std::lock_guard<std::mutex> gk(goneMutex_);
        if (!gone_) {
          gone_ = true;
          goneError_ = w < 0 ? errno : EPIPE;
        }
      }
      held_.clear();
      return;
    }
  }

  const int fd_;
  const DeviceUrl url_;
  std::unique_ptr<ClientSession> session_;  // none for socket://
  std::atomic<bool> written_{false};

  // Reading side (the service's input lock).
  std::string said_;
  bool heard_ = false;  // socket://: the stream's first bytes have come
  std::vector<uint8_t> buffer_;

  mutable std::mutex outMutex_;
  std::string held_;  // bytes for the socket, in order, not yet taken by it

  mutable std::mutex goneMutex_;
  bool gone_ = false;
  int goneError_ = 0;        // 0: the server closed the connection
  std::string goneReason_;   // the session broke the rules it had agreed to
  std::string goneSaid_;
};

// rfc2217://: the option, binary transfer and the line settings, all answered in time.
std::unique_ptr<ClientSession> Negotiate(int fd, const DeviceUrl& url, std::string* said) {
  auto session = std::make_unique<ClientSession>();
  const Clock::time_point deadline = Clock::now() + kAnswerBound;
  SendAll(fd, url, session->Start(), deadline);
  uint8_t buffer[4096];
  for (;;) {
    if (session->phase() == ClientSession::Phase::Ready) return session;
    if (session->phase() == ClientSession::Phase::Failed) Fail(url, EPROTO, session->Reason());
    // Bytes that keep coming hold the wait no longer than its deadline.
    if (!WaitReadable(fd, deadline) || Clock::now() >= deadline)
      Fail(url, ETIMEDOUT, "within " + std::to_string(kAnswerBound.count() / 1000) + " s " + session->Reason());
    const ssize_t r = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A server that closes with our request unread resets the connection instead.
    if (r == 0 || errno == ECONNRESET) Refused(url, *said);
    if (r < 0) Fail(url, errno, "connection to the device server lost: " + SystemText(errno));
    std::string data, reply;
    session->Feed(buffer, static_cast<size_t>(r), &data, &reply);
    Keep(said, data.data(), data.size());
    if (reply.empty()) continue;
    const int error = TrySendAll(fd, reply, deadline);
    if (error == EPIPE || error == ECONNRESET) {
      // Gone while we answered: what it said last tells why.
      ssize_t more;
      size_t budget = kReadBudget;
      while (budget > 0 && (more = ::recv(fd, buffer, std::min(budget, sizeof buffer), MSG_DONTWAIT)) > 0) {
        budget -= static_cast<size_t>(more);
        data.clear();
        session->Feed(buffer, static_cast<size_t>(more), &data, &reply);
        Keep(said, data.data(), data.size());
      }
      Refused(url, *said);
    }
    if (error != 0) SendAll(fd, url, reply, deadline);  // raises the error's text
  }
}

// socket://: a server that refuses the port (ser2net, when another client holds it)
// accepts, says why and closes at once. A short look for that, long enough for a server
// as far away as the connect showed.
void WatchForRefusal(int fd, const DeviceUrl& url, Clock::duration connectTook, std::string* said) {
  constexpr std::chrono::milliseconds kLongest{500};
  const Clock::time_point start = Clock::now();
  Clock::time_point deadline =
      start + std::clamp<Clock::duration>(connectTook * 4, std::chrono::milliseconds(30), kLongest);
  char buffer[512];
  bool telnet = false;
  while (WaitReadable(fd, deadline) && Clock::now() < deadline) {
    const ssize_t r = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (r == 0 || errno == ECONNRESET) Refused(url, *said);
    if (r < 0) Fail(url, errno, "connection to the device server lost: " + SystemText(errno));
    if (said->empty()) telnet = OpensWithTelnet(std::string(buffer, static_cast<size_t>(r)));
    // A Telnet server that refuses the port does so right after its greeting: it is given
    // the longest look to.
    if (telnet) deadline = start + kLongest;
    Keep(said, buffer, static_cast<size_t>(r));
  }
  if (telnet) Fail(url, EPROTO, SpeaksTelnet(url));
}

struct SocketGuard {
  int fd;
  ~SocketGuard() {
    if (fd >= 0) ::close(fd);
  }
};

std::unique_ptr<serialcore::PortLine> Connect(const DeviceUrl& url) {
  const Clock::time_point start = Clock::now();
  SocketGuard socket{ConnectTo(url, kConnectBound)};
  const Clock::duration connectTook = Clock::now() - start;
  std::string said;
  std::unique_ptr<ClientSession> session;
  if (url.scheme == Scheme::Rfc2217)
    session = Negotiate(socket.fd, url, &said);
  else
    WatchForRefusal(socket.fd, url, connectTook, &said);
  auto line = std::make_unique<NetworkLine>(socket.fd, url, std::move(session), said);
  socket.fd = -1;
  return line;
}

}  // namespace

std::unique_ptr<serialcore::PortLine> OpenNetworkLine(const std::string& device, bool closedJustNow) {
  DeviceUrl url;
  std::string why;
  if (!ParseDeviceUrl(device, &url, &why)) throw EInOutError(EINVAL, why);
  const Clock::time_point start = Clock::now();
  for (Clock::duration pause = std::chrono::milliseconds(50);; pause *= 2) {
    try {
      return Connect(url);
    } catch (const EInOutError& e) {
      if (!closedJustNow || e.ErrorCode() != EBUSY || Clock::now() + pause - start >= kConnectBound) throw;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace netdev

namespace serialcore {

std::unique_ptr<PortLine> OpenPortLine(const std::string& device, bool closedJustNow) {
  if (netdev::LooksLikeUrl(device)) return netdev::OpenNetworkLine(device, closedJustNow);
  return serialdev::OpenLocalLine(device);
}

}  // namespace serialcore
