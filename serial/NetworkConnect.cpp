/*
 * Opens TCP connections to device servers and sends and receives on them with deadlines. A host is
 * first parsed as a numeric address on the caller's thread; otherwise getaddrinfo runs on a
 * detached thread that shares a Lookup with the caller, so a time-out can leave it behind.
 * ConnectTo tries each resolved address in turn against one deadline that also covers the lookup.
 * Failures are thrown as EInOutError through Fail, while TrySendAll and WaitReadable report
 * without throwing.
 */
#include "serial/NetworkConnect.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/NetworkLine.h"
#include "serial/SerialErrors.h"
#include "serial/Telnet.h"

namespace netdev {
namespace {

// A copy of one getaddrinfo result, kept after freeaddrinfo.
struct Address {
  sockaddr_storage addr{};
  socklen_t length = 0;
  int family = 0;
};

// A name lookup that may outlive its caller: getaddrinfo has no time-out of its own, so it
// runs on a thread of its own that owns its share of the result.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int error = 0;
  std::vector<Address> addresses;
};

// The results are copied before freeaddrinfo and published under the mutex, with finished set last
// for the waiter's predicate.
void RunLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host, uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICSERV works because the port is always passed as digits.
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  std::vector<Address> addresses;
  for (addrinfo* a = found; a; a = a->ai_next) {
    Address address;
    std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    address.family = a->ai_family;
    addresses.push_back(address);
  }
  if (found) ::freeaddrinfo(found);
  std::lock_guard<std::mutex> lk(lookup->mutex);
  lookup->error = error;
  lookup->addresses = std::move(addresses);
  lookup->finished = true;
  lookup->done.notify_all();
}

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped to 0 because a negative poll time-out would block without limit.
  return left < 0 ? 0 : static_cast<int>(left);
}

// Whole seconds by integer division, so 1500 ms shows as "1 s".
std::string Seconds(std::chrono::milliseconds bound) { return std::to_string(bound.count() / 1000) + " s"; }

std::vector<Address> Resolve(const DeviceUrl& url, Clock::time_point deadline, std::chrono::milliseconds bound) {
  auto lookup = std::make_shared<Lookup>();
  // An address written as numbers needs no name service.
  RunLookup(lookup, url.host, url.port, AI_NUMERICHOST);
  // A numeric address returns at once, without a thread or the name service.
  if (lookup->error == 0 && !lookup->addresses.empty()) return lookup->addresses;
  lookup = std::make_shared<Lookup>();
  try {
    std::thread(RunLookup, lookup, url.host, url.port, 0).detach();
  } catch (const std::system_error&) {
    // If no thread can be started, the lookup runs here and is not bounded by the deadline.
    RunLookup(lookup, url.host, url.port, 0);
  }
  std::unique_lock<std::mutex> lk(lookup->mutex);
  // Fail throws, so the checks below run only for a finished lookup.
  if (!lookup->done.wait_until(lk, deadline, [&] { return lookup->finished; }))
    Fail(url, ETIMEDOUT, "the name service did not find " + url.host + " within " + Seconds(bound));
  if (lookup->error == EAI_SYSTEM) Fail(url, errno, "host " + url.host + " not found: " + SystemText(errno));
  if (lookup->error != 0 || lookup->addresses.empty())
    Fail(url, ENOENT, "host " + url.host + " not found (" + ::gai_strerror(lookup->error) + ")");
  return lookup->addresses;
}

// "ADDRESS port PORT", an IPv4 address in IPv6 form as IPv4.
std::string EndpointText(const Address& a, uint16_t port) {
  // Room for an IPv6 address, a '%', a zone name and the terminator.
  char text[INET6_ADDRSTRLEN + IF_NAMESIZE + 2] = {};
  sockaddr_storage addr = a.addr;
  socklen_t length = a.length;
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a.addr);
  if (a.family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    std::memcpy(&v4.sin_addr, v6->sin6_addr.s6_addr + 12, 4);
    std::memcpy(&addr, &v4, sizeof v4);
    length = sizeof v4;
  }
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    return {};
  return std::string(text) + " port " + std::to_string(port);
}

}  // namespace

std::vector<std::string> ServerEndpoints(const DeviceUrl& url, bool lookUpNames) {
  auto lookup = std::make_shared<Lookup>();
  // A numeric host is always tried; a name is looked up only when lookUpNames is set, and a lookup
  // that fails leaves the list empty.
  RunLookup(lookup, url.host, url.port, AI_NUMERICHOST);
  std::vector<Address> addresses = lookup->addresses;
  if (addresses.empty() && lookUpNames) {
    try {
      addresses = Resolve(url, Clock::now() + kConnectBound, kConnectBound);
    } catch (const std::exception&) {
      // Not found: the host as written is all there is to compare.
    }
  }
  std::vector<std::string> endpoints;
  for (const Address& a : addresses)
    if (std::string text = EndpointText(a, url.port); !text.empty()) endpoints.push_back(text);
  return endpoints;
}

// Always throws, carrying code and text in an EInOutError.
void Fail(const DeviceUrl&, int code, const std::string& text) { throw EInOutError(code, text); }

std::string SystemText(int code) {
  char buf[256];
  // The GNU form of strerror_r returns the text, which may be buf or a static string.
  const char* text = strerror_r(code, buf, sizeof buf);
  return text ? text : "error " + std::to_string(code);
}

// Returns a connected, non-blocking descriptor that the caller owns. A refusal or error on one
// address moves on to the next, but a time-out ends the whole attempt at once.
int ConnectTo(const DeviceUrl& url, std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  const std::vector<Address> addresses = Resolve(url, deadline, bound);
  // When every address refuses, this keeps the "nothing listens" message.
  int lastError = ECONNREFUSED;
  for (const Address& a : addresses) {
    const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    // Nagle would hold a frame back until the previous one is acknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0) {
      error = errno;
      if (error == EINPROGRESS || error == EINTR) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do r = ::poll(&p, 1, Remaining(deadline));
        while (r < 0 && errno == EINTR);
        if (r == 0) {
          ::close(fd);
          Fail(url, ETIMEDOUT, "no connection to " + ServerName(url) + " within " + Seconds(bound));
        }
        socklen_t length = sizeof error;
        // SO_ERROR gives the outcome of the non-blocking connect once the socket turns writable.
        if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error == 0) return fd;
    ::close(fd);
    lastError = error;
  }
  if (lastError == ECONNREFUSED)
    Fail(url, lastError, "nothing listens on " + ServerName(url) + " (" + SystemText(lastError) + ")");
  Fail(url, lastError, SystemText(lastError) + " (" + ServerName(url) + ")");
}

int TrySendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a signal, and MSG_DONTWAIT keeps each
    // send from blocking past the deadline.
    const ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // A poll error is not returned here; the next send reports what is wrong.
      if (::poll(&p, 1, Remaining(deadline)) == 0) return ETIMEDOUT;
      continue;
    }
    // Returns the errno code instead of throwing; SendAll turns it into an exception.
    return errno;
  }
  return 0;
}

void SendAll(int fd, const DeviceUrl& url, const std::string& bytes, Clock::time_point deadline) {
  const int error = TrySendAll(fd, bytes, deadline);
  if (error == ETIMEDOUT) Fail(url, ETIMEDOUT, "the device server takes no data");
  if (error != 0) Fail(url, error, "connection to the device server lost: " + SystemText(error));
}

bool WaitReadable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, Remaining(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    // Only a time-out gives false; other poll errors count as readable.
    if (errno != EINTR) return true;  // the read that follows says what is wrong
  }
}

// Keeps the last run of printable ASCII in the server's data, with trailing CR and LF and leading
// spaces removed. "port busy\r\n" gives "port busy", while "OK\r\n" gives nothing because it is
// shorter than 4 characters.
std::string QuotedText(const std::string& raw) {
  // A Telnet server's words may come amid its negotiation: only its data is quoted.
  std::string bytes;
  std::vector<telnet::Command> commands;
  telnet::Decoder decoder;
  decoder.Feed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), &bytes, &commands);
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) --end;
  size_t begin = end;
  while (begin > 0) {
    const unsigned char c = static_cast<unsigned char>(bytes[begin - 1]);
    if (c < 0x20 || c > 0x7E) break;
    --begin;
  }
  while (begin < end && bytes[begin] == ' ') ++begin;
  // A byte or two of a frame is nothing a person wrote.
  return end - begin >= 4 ? bytes.substr(begin, end - begin) : std::string();
}

}  // namespace netdev
