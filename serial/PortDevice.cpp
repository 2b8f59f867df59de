/*
 * Opens a serial device on this machine and keeps it for the service alone. OpenPort opens it
 * non-blocking, takes flock and then TIOCEXCL, raises DTR and RTS, and sets raw 9600 Bd 8N1. It
 * then reads the setting back and checks it. On any failure it undoes everything through ClosePort
 * before the error goes on. LocalLine wraps the descriptor as a PortLine and releases it through
 * ClosePort when destroyed. ProbePort only opens and locks the device, never configures it, to
 * judge it for the selection list.
 */
#include "serial/PortDevice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "serial/DeviceUrl.h"
#include "serial/SerialErrors.h"

namespace serialdev {
namespace {

int RawOpen(const std::string& device) {
  int fd;
  // Retried only on EINTR; any other failure returns -1 with errno left for the caller
  // (ThrowSystemError or ProbePort) to read.
  do fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// flock alone does not stop programs that merely open; TIOCEXCL alone does not stop root.
int LockExclusive(int fd) {
  int r;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting, which
  // ProbePort tells apart from other failures.
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r < 0 && errno == EINTR);
  return r;
}

// Unlisted speeds give 0, which makes DrainBeforeChange skip its final wait.
long BaudOf(speed_t speed) {
  switch (speed) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}

termios Wanted(const termios& current) {
  // Starting from the current setting keeps every field not named here as the device had it.
  termios t = current;
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

bool SameLine(const termios& a, const termios& b) {
  // Of c_cc only VMIN and VTIME count, so a difference in VSTART or VSTOP alone does not lead to
  // tcsetattr.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Lets bytes still queued at the old speed leave before the speed changes.
void DrainBeforeChange(int fd, const termios& current) {
  // Polls the output queue every 2 ms until it is empty or the ioctl fails, at most 5000 times,
  // about 10 s.
  for (int i = 0; i < 5000; ++i) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const long baud = BaudOf(cfgetospeed(&current));
  // A further wait after the queue is empty, e.g. at 9600 Bd 18*10*1000000/9600 = 18750 µs.
  if (baud > 0) std::this_thread::sleep_for(std::chrono::microseconds(18 * 10 * 1000000L / baud));
}

void Configure(int fd, const std::string& device) {
  termios current {};
  if (::tcgetattr(fd, &current) != 0) ThrowSystemError(errno, device);
  const termios wanted = Wanted(current);
  if (SameLine(current, wanted)) return;
  // Only bytes in flight at another speed or framing would come out garbled.
  if (FramingChanges(current, wanted)) DrainBeforeChange(fd, current);
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    // EINVAL means the driver rejected the setting, reported as EBadArgument just like a readback
    // mismatch below.
    if (errno == EINVAL) throw EBadArgument();
    ThrowSystemError(errno, device);
  }
  // tcsetattr succeeds when any part was taken; check the parts that matter.
  termios now {};
  if (::tcgetattr(fd, &now) != 0) ThrowSystemError(errno, device);
  // The masked control bits must equal exactly CS8: eight data bits, no parity, one stop bit, no
  // hardware flow control.
  if ((now.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)) != CS8 || cfgetospeed(&now) != B9600 ||
      cfgetispeed(&now) != B9600 || (now.c_lflag & (ICANON | ECHO)) != 0 ||
      (now.c_iflag & (IXON | IXOFF)) != 0)
    throw EBadArgument();
}

}  // namespace

bool FramingChanges(const termios& from, const termios& to) {
  constexpr tcflag_t kFraming = CSIZE | PARENB | CSTOPB;
  return cfgetospeed(&from) != cfgetospeed(&to) || cfgetispeed(&from) != cfgetispeed(&to) ||
         (from.c_cflag & kFraming) != (to.c_cflag & kFraming);
}

void RaiseModemLines(int fd, const std::string& device) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  // ENOTTY and EINVAL are tolerated so a device without modem lines still opens.
  if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
    ThrowSystemError(errno, device);
}

int OpenPort(const std::string& device) {
  const int fd = RawOpen(device);
  if (fd < 0) ThrowSystemError(errno, device);
  try {
    // Configure runs only once both holds are taken, so a device held by another program is never
    // reconfigured.
    if (LockExclusive(fd) != 0) ThrowSystemError(errno, device);
    if (::ioctl(fd, TIOCEXCL) != 0) ThrowSystemError(errno, device);
    RaiseModemLines(fd, device);
    Configure(fd, device);
  } catch (...) {
    ClosePort(fd);
    throw;
  }
  return fd;
}

void ClosePort(int fd) {
  // Negative descriptors are ignored; failures of the unlock steps are not reported.
  if (fd < 0) return;
  ::ioctl(fd, TIOCNXCL);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

namespace {

class LocalLine : public serialcore::PortLine {
 public:
  LocalLine(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
  ~LocalLine() override { ClosePort(fd_); }
  int Descriptor() const override { return fd_; }

  ssize_t Read(uint8_t* into, size_t room) override {
    for (;;) {
      const ssize_t r = ::read(fd_, into, room);
      if (r > 0) return r;
      if (r < 0 && errno == EINTR) continue;
      // EAGAIN becomes 0 (nothing waits now), as PortLine::Read requires.
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      // 0 after a hang-up, EIO when the far end has gone.
      return -1;
    }
  }

  ssize_t Write(const uint8_t* bytes, size_t n) override {
    if (n == 0) return 0;
    const ssize_t w = ::write(fd_, bytes, n);
    // A zero-byte write for n > 0 is turned into -1 with EIO, the "line has gone" result of
    // PortLine::Write; short counts pass through unchanged.
    if (w == 0) errno = EIO;
    return w == 0 ? -1 : w;
  }

  void DiscardInput() override {
    if (::tcflush(fd_, TCIFLUSH) != 0) ThrowSystemError(errno, device_);
  }
  void DiscardOutput() override {
    if (::tcflush(fd_, TCOFLUSH) != 0) ThrowSystemError(errno, device_);
  }
  void AssertModemLines() override { RaiseModemLines(fd_, device_); }
  [[noreturn]] void ThrowGone() const override { ThrowDeviceGone(device_); }

 private:
  int fd_;
  std::string device_;
};

}  // namespace

std::unique_ptr<serialcore::PortLine> OpenLocalLine(const std::string& device) {
  const int fd = OpenPort(device);
  return std::make_unique<LocalLine>(fd, device);
}

bool ProbePort(const std::string& device) {
  // A device server is not asked: connecting would take its port from whoever holds it.
  if (netdev::LooksLikeUrl(device)) return true;
  const int fd = RawOpen(device);
  // A device that exists but is busy or not yet permitted still counts as usable.
  if (fd < 0) return errno == EBUSY || errno == EACCES || errno == EPERM;
  bool usable = ::isatty(fd) == 1;
  // EWOULDBLOCK means another process holds the lock, which still counts; any other lock failure
  // does not.
  if (usable && LockExclusive(fd) != 0) usable = errno == EWOULDBLOCK;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return usable;
}

}  // namespace serialdev
