/*
 * Test ends of serial lines, plus waits. PtyPort opens a pseudo-terminal master and links COM
 * names to its slave; when the master closes, it repoints those links at a missing device.
 * ForeignHolder forks a child that keeps a device open and flock-ed until the parent closes a
 * pipe. WaitUntil and RunEventsFor run the Qt event loop in short rounds, while WaitWithoutEvents
 * only sleeps.
 */
#include "support/PtyPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/DataRoot.h"

namespace {

void MakeLink(int n, const QString& target) {
  const QString link = platform::PortLinkPath(n);
  QDir().mkpath(QFileInfo(link).path());
  // QFile::link does not replace an existing file, so whatever is at the link path is removed
  // first.
  QFile::remove(link);
  if (!QFile::link(target, link)) throw std::runtime_error("cannot link " + link.toStdString());
}

}  // namespace

PtyPort::PtyPort() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // grantpt and unlockpt must succeed before the slave named by ptsname can be opened.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slave_ = ::ptsname(master_);
}

PtyPort::~PtyPort() { CloseMaster(); }

void PtyPort::LinkAs(int n) const {
  MakeLink(n, QString::fromStdString(slave_));
  // Recorded so that CloseMaster can repoint the link; links made by LinkAt are not recorded.
  links_.push_back(n);
}

void PtyPort::LinkAt(const QString& path) const {
  QDir().mkpath(QFileInfo(path).path());
  QFile::remove(path);
  if (!QFile::link(QString::fromStdString(slave_), path))
    throw std::runtime_error("cannot link " + path.toStdString());
}

void PtyPort::Write(const QByteArray& bytes) const {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(master_, bytes.constData() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw std::runtime_error("write at the master failed");
    done += w;
  }
}

QByteArray PtyPort::Read(int n, int timeoutMs) const {
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (out.size() < n) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    // Capped at the bytes still wanted, so no more than n are ever returned.
    const ssize_t r = ::read(master_, buf, std::min<qsizetype>(sizeof buf, n - out.size()));
    if (r > 0) out.append(buf, r);
    else if (r < 0 && errno == EINTR) continue;
    else if (r < 0 && errno == EIO) ::usleep(5000);  // nobody has the slave open
    else break;
  }
  return out;
}

void PtyPort::CloseMaster() {
  // A second call, such as the destructor's after a test's own call, does nothing.
  if (master_ < 0) return;
  ::close(master_);
  master_ = -1;
  // Only links that still name this line: a test may have pointed COMn elsewhere since.
  for (int n : links_)
    if (QFileInfo(platform::PortLinkPath(n)).symLinkTarget() == QString::fromStdString(slave_))
      LinkMissing(n);
  links_.clear();
}

void LinkMissing(int n) { MakeLink(n, QStringLiteral("/nonexistent/parlix-tty%1").arg(n)); }

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    // A cond that holds at the start returns without running any events; each round runs events
    // for about 2 ms.
    if (clock.elapsed() > timeoutMs) return false;
    RunEventsFor(2);
  }
  return true;
}

bool WaitWithoutEvents(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    if (clock.elapsed() > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void RunEventsFor(int ms) {
  QEventLoop loop;
  // The local loop quits at the timer, after running whatever events came in meanwhile.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

ForeignHolder::ForeignHolder(const std::string& device) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    // Child: only plain system calls from here on.
    ::close(release[1]);
    ::close(ready[0]);
    // O_NONBLOCK keeps the open from waiting on the line, and the non-blocking exclusive flock
    // fails at once if someone else holds the lock.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    // Blocks until the parent closes its end of release; _exit then drops the descriptor and the
    // lock without running the parent's exit handlers.
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char ok = 'n';
  (void)!::read(ready[0], &ok, 1);
  ::close(ready[0]);
  // A failed read leaves ok at 'n', so this throws too.
  if (ok != 'y') throw std::runtime_error("the other process could not lock " + device);
}

// Closing release_ lets the child end, and waitpid reaps it, so it is not left behind as a child
// process.
ForeignHolder::~ForeignHolder() {
  ::close(release_);
  int status;
  ::waitpid(pid_, &status, 0);
}

QByteArray Pattern(int count, int modulo) {
  QByteArray bytes(count, '\0');
  // With count 5 and modulo 3 this gives 00 01 02 00 01.
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % modulo);
  return bytes;
}
