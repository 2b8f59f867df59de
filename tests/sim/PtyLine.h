#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "support/LinkTestUtil.h"  // Hex, HexText

// The program's end of the line in a test: the device a COM link names, in raw mode.
class PtyLine {
 public:
  explicit PtyLine(const QString& path) {
    fd_ = open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~PtyLine() {
    if (fd_ >= 0) close(fd_);
  }
  bool isOpen() const { return fd_ >= 0; }

  void send(const QByteArray& bytes) {
    if (write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size()) perror("pty write");
  }

  // Collects bytes until `count` have come or `timeoutMs` have passed since the call.
  // firstMs / lastMs: when the first and the last byte came, from the call on.
  QByteArray receive(int count, int timeoutMs, qint64* firstMs = nullptr, qint64* lastMs = nullptr,
                     int* reads = nullptr) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    int batches = 0;
    while (got.size() < count) {
      const qint64 left = timeoutMs - t.elapsed();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      if (got.isEmpty() && firstMs) *firstMs = t.elapsed();
      got.append(buf, int(n));
      ++batches;
      if (lastMs) *lastMs = t.elapsed();
    }
    if (reads) *reads = batches;
    return got;
  }

  // Collects bytes as receive does; seenNs gets, for each byte, the time on `clock` when the
  // read that brought it returned: never before the byte came, later when the reader wakes late.
  QByteArray receiveSeen(int count, int timeoutMs, const QElapsedTimer& clock, QList<qint64>* seenNs) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < count) {
      const qint64 left = timeoutMs - t.elapsed();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      const qint64 now = clock.nsecsElapsed();
      got.append(buf, int(n));
      for (ssize_t i = 0; i < n; ++i) seenNs->append(now);
    }
    return got;
  }

  // Whatever comes within `ms` (for silence: nothing).
  QByteArray listen(int ms) { return receive(1 << 20, ms); }

  QByteArray exchange(const QByteArray& request, int count, int timeoutMs = 2000) {
    send(request);
    return receive(count, timeoutMs);
  }

 private:
  int fd_ = -1;
};
