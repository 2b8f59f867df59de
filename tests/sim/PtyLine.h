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
  // seenNs, when given, gets for each byte the time on `clock` at which the read that brought
  // it returned: never before the byte came, later when this reader wakes late.
  QByteArray receive(int count, int timeoutMs, const QElapsedTimer* clock = nullptr,
                     QList<qint64>* seenNs = nullptr) {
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
      got.append(buf, int(n));
      if (seenNs) seenNs->append(QList<qint64>(n, clock->nsecsElapsed()));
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
