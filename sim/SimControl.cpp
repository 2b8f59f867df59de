#include "sim/SimControl.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "params/ParamFile.h"
#include "platform/DataRoot.h"
#include "sim/SimWire.h"

namespace {
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t NowMs() { return NowNs() / 1000000; }

// One byte of 8N1 at 9600 Bd: ten bit times.
constexpr int64_t kByteNs = 1041667;

QString SystemError(const QString& what) {
  return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
}

QString LinkTarget(const QString& link) {
  char buf[4096];
  const ssize_t n = readlink(QFile::encodeName(link).constData(), buf, sizeof buf - 1);
  if (n < 0) return {};
  return QFile::decodeName(QByteArray(buf, int(n)));
}
// Whether the link at `link` is a leftover of an earlier control that may be replaced:
// its device is gone, or it is our own new device - a control killed without removing its
// link leaves it behind, and the next one may get the same pseudo-terminal name. Any other
// device may be an adapter or another control's line. (A pseudo-terminal's slave exists
// only while some process holds its master, so one that exists is held.)
bool Leftover(const QString& link, int ownSlave) {
  const QFileInfo info(link);
  if (!info.isSymLink()) return false;
  struct stat target {}, own {};
  if (stat(QFile::encodeName(link).constData(), &target) != 0)
    return errno == ENOENT || errno == ENOTDIR;
  return fstat(ownSlave, &own) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == own.st_rdev;
}

// Whether a link to `target`, replaced by a control, is to be put back when it stops: a
// user's binding (an adapter, a built-in port) always, present or not; another program's
// pseudo-terminal only while it is still there (it ends with its program).
bool WorthRestoring(const QString& target) {
  if (target.isEmpty()) return false;
  return !target.startsWith(QStringLiteral("/dev/pts/")) || QFileInfo::exists(target);
}

// Makes `link` name `target` in one step, so that it never names nothing in between.
bool LinkInOneStep(const QString& link, const QString& target) {
  const QByteArray tmp = QFile::encodeName(link + ".sim-new");
  unlink(tmp.constData());
  if (symlink(QFile::encodeName(target).constData(), tmp.constData()) != 0) return false;
  if (rename(tmp.constData(), QFile::encodeName(link).constData()) != 0) {
    unlink(tmp.constData());
    return false;
  }
  return true;
}
}  // namespace

SimControl::SimControl(const SimBehaviour& behaviour) : responder_(behaviour) {}

SimControl::~SimControl() { stop(); }

bool SimControl::loadParamFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
    return false;
  }
  if (!loadParamFileBytes(f.readAll(), error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool SimControl::loadParamFileBytes(const QByteArray& bytes, QString* error) {
  ParamFile file;
  ParamFileError why;
  if (!ReadParamFile(bytes, &file, &why)) {
    if (error) *error = why.describe();
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const int dialect = responder_.behaviour().dialect;
  for (const ParamEntry& e : file.entries) {
    if (NumberOf(e.num) < 0) continue;  // heading rows and odd numbers are not held
    responder_.setValue(e.num, simwire::HeldValue(e.wert, e.max, e.num, dialect));
  }
  return true;
}

void SimControl::setValue(const QByteArray& number, uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_.setValue(number, value);
}

std::optional<uint16_t> SimControl::value(const QByteArray& number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responder_.value(number);
}

int SimControl::heldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responder_.size();
}

void SimControl::setBehaviour(const SimBehaviour& behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_.setBehaviour(behaviour);
}

SimBehaviour SimControl::behaviour() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responder_.behaviour();
}

QList<QByteArray> SimControl::receivedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool SimControl::start(int port, QString* error, bool replace) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  if (running()) return fail(QStringLiteral("the control is running already"));
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return fail(SystemError("posix_openpt"));
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail(SystemError("unlockpt"));
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail(SystemError("ptsname"));
  slavePath_ = QString::fromLocal8Bit(name);
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail(SystemError(slavePath_));
  // Raw from the start: no echo, no line editing, no CR/LF translation of frame bytes.
  termios tio{};
  if (tcgetattr(slave_, &tio) == 0) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave_, TCSANOW, &tio);
  }
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return fail(SystemError("eventfd"));

  if (port == 0) {  // reached otherwise (over the network): no COM link
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  const QString link = platform::PortLinkPath(port);
  if (!QDir().mkpath(QFileInfo(link).absolutePath()))
    return fail(QStringLiteral("cannot create %1").arg(QFileInfo(link).absolutePath()));
  const QFileInfo old(link);
  // Only a link is ours to replace: a file or folder there is the user's.
  if (old.exists() && !old.isSymLink())
    return fail(QStringLiteral("%1 is no link; it is left as it is").arg(link));
  if (old.isSymLink() && !replace && !Leftover(link, slave_))
    return fail(QStringLiteral("%1 already names %2; stop what uses it or replace it").arg(link, LinkTarget(link)));
  // What it named is put back when this control stops. A user's binding is also kept as
  // comN.saved beside it, so that a control killed before it could put it back leaves it
  // for the next one to put back; a leftover link takes what that copy names.
  const QString saved = link + QStringLiteral(".saved");
  QString replaced = old.isSymLink() ? LinkTarget(link) : QString();
  const bool userBinding = !replaced.isEmpty() && !replaced.startsWith(QStringLiteral("/dev/pts/"));
  if (userBinding && !LinkInOneStep(saved, replaced)) return fail(SystemError(saved));
  if (!userBinding && QFileInfo(saved).isSymLink() && (replaced.isEmpty() || Leftover(link, slave_)))
    replaced = LinkTarget(saved);
  if (!LinkInOneStep(link, slavePath_)) return fail(SystemError(link));
  replacedTarget_ = replaced == slavePath_ ? QString() : replaced;
  linkPath_ = link;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void SimControl::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) { /* the flag alone ends the loop at its next wake */ }
    thread_.join();
  }
  // Only while the link still names our device (another control may own it now): what it
  // replaced comes back, or it goes.
  if (!linkPath_.isEmpty() && LinkTarget(linkPath_) == slavePath_) {
    const QString saved = linkPath_ + QStringLiteral(".saved");
    if (!WorthRestoring(replacedTarget_) || !LinkInOneStep(linkPath_, replacedTarget_))
      unlink(QFile::encodeName(linkPath_).constData());
    // Put back: the copy has served.
    else if (LinkTarget(saved) == replacedTarget_)
      unlink(QFile::encodeName(saved).constData());
  }
  linkPath_.clear();
  replacedTarget_.clear();
  for (int* fd : {&master_, &slave_, &wake_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void SimControl::trace(const char* what, const QByteArray& bytes, const QString& note) {
  if (!trace_) return;
  QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) + ' ' +
                 QLatin1String(what) + ' ' + QString::fromLatin1(bytes.toHex(' ').toUpper());
  if (!note.isEmpty()) line += QStringLiteral("  (") + note + ')';
  trace_(line);
}

bool SimControl::pauseUntil(int64_t deadlineNs) {
  while (!stopping_) {
    const int64_t left = deadlineNs - NowNs();
    if (left <= 0) return true;
    // The line is watched too, for when a request comes; it is read after the pause.
    pollfd p[2] = {{wake_, POLLIN, 0}, {seenNs_ < 0 ? master_ : -1, POLLIN, 0}};
    const timespec ts{time_t(left / 1000000000), long(left % 1000000000)};
    ppoll(p, 2, &ts, nullptr);
    if (p[1].revents != 0) seenNs_ = NowNs();
  }
  return false;
}

bool SimControl::writeAll(const QByteArray& bytes) {
  int done = 0;
  while (done < bytes.size()) {
    if (stopping_) return false;
    const ssize_t n = write(master_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n > 0) {
      done += int(n);
      lastTxNs_ = NowNs();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
    poll(p, 2, 100);
  }
  return true;
}

void SimControl::send(const QByteArray& reply, int64_t lineFreeNs, bool late) {
  SimBehaviour b;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    b = responder_.behaviour();
  }
  // No control answers a request before the request has crossed the line.
  if (!late) lineFreeNs = std::max(lineFreeNs, NowNs() + int64_t(b.delayMs) * 1000000);
  if (!late && !b.pace && !pauseUntil(lineFreeNs)) return;
  const int pieces = qBound(1, b.pieces, int(reply.size()));
  int from = 0;
  for (int k = 0; k < pieces; ++k) {
    const int to = int(int64_t(reply.size()) * (k + 1) / pieces);
    const QByteArray piece = reply.mid(from, to - from);
    from = to;
    if (k > 0 && b.pieceGapMs > 0 && !pauseUntil(NowNs() + int64_t(b.pieceGapMs) * 1000000)) return;
    QStringList notes;
    if (late) notes << QStringLiteral("late answer");
    if (pieces > 1) notes << QStringLiteral("piece %1 of %2").arg(k + 1).arg(pieces);
    trace("TX", piece, notes.join(QStringLiteral(", ")));
    if (b.pace) {
      // Byte i is due at start + i byte times, behind what went on the line before; deadlines
      // follow from the start, so late wake-ups of this thread do not add up. A piece goes
      // when its last byte is due. The line is busy until lineEndNs_: what follows (a request's
      // line time, the next answer) counts from then, so nothing waits it out here.
      const int64_t start = std::max({k == 0 ? lineFreeNs : 0, NowNs(), lineEndNs_});
      const int chunk = std::max(1, b.paceChunk);
      for (int i = 0; i < piece.size(); i += chunk) {
        const int n = std::min(chunk, int(piece.size()) - i);
        if (!pauseUntil(start + (i + n - 1) * kByteNs) || !writeAll(piece.mid(i, n))) return;
      }
      lineEndNs_ = start + piece.size() * kByteNs;
    } else if (!writeAll(piece)) {
      return;
    }
  }
}

void SimControl::sendNoise() {
  QByteArray bytes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes = responder_.noiseBurst();
  }
  if (bytes.isEmpty()) return;
  // One write, never waited for: noise must not hold up an answer.
  if (write(master_, bytes.constData(), size_t(bytes.size())) < 0) { /* line full: dropped */ }
  lastTxNs_ = NowNs();
}

bool SimControl::sendDue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    noisy_ = responder_.behaviour().noise;
  }
  while (!stopping_ && !pending_.empty() && pending_.front().dueNs <= NowNs()) {
    const QByteArray bytes = pending_.front().bytes;
    pending_.erase(pending_.begin());
    send(bytes, 0, true);
    if (!stopping_) sendNoise();
  }
  if (!stopping_ && noisy_ && NowNs() - lastTxNs_ >= kNoiseIdleMs * 1000000LL) sendNoise();
  return !stopping_;
}

int64_t SimControl::nextWakeNs(int64_t partialFrameDueNs) const {
  int64_t wake = partialFrameDueNs;
  auto earliest = [&wake](int64_t at) {
    if (wake < 0 || at < wake) wake = at;
  };
  if (!pending_.empty()) earliest(pending_.front().dueNs);
  if (noisy_) earliest(lastTxNs_ + kNoiseIdleMs * 1000000LL);
  return wake;
}

void SimControl::run() {
  // Pacing wants its wake-ups on time, not gathered up by the kernel's default slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  SimRequestParser parser;
  char buf[512];
  pending_.clear();
  lastTxNs_ = NowNs();
  seenNs_ = -1;
  lineEndNs_ = 0;
  while (sendDue()) {
    const int64_t wake = nextWakeNs(
        parser.hasPartialFrame() ? (parser.lastByteMs() + SimRequestParser::kFrameGapMs) * 1000000 : -1);
    timespec ts{};
    if (wake >= 0) {
      const int64_t left = std::max<int64_t>(0, wake - NowNs());
      ts = {time_t(left / 1000000000), long(left % 1000000000)};
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int r = ppoll(p, 2, wake >= 0 ? &ts : nullptr, nullptr);
    if (stopping_) break;
    if (r < 0 && errno != EINTR) break;
    QByteArray thrown;
    int64_t readNs = NowNs();
    if (p[0].revents & POLLIN) {
      const ssize_t n = read(master_, buf, sizeof buf);
      // A request's line time counts from when it came (seen while this thread paused, or
      // now), not from when this thread got round to reading it; never from before the last
      // answer had crossed the line, which the request could not have followed sooner.
      readNs = std::max(seenNs_ >= 0 ? seenNs_ : NowNs(), lineEndNs_);
      if (n > 0) {
        if (parser.expire(NowMs(), &thrown)) trace("RX", thrown, QStringLiteral("partial frame dropped"));
        parser.feed(QByteArray(buf, int(n)), NowMs());
      }
      seenNs_ = -1;
    } else if (p[0].revents & (POLLHUP | POLLERR)) {
      // We hold the slave open, so this should not come; never spin on it.
      if (!pauseUntil(NowNs() + 50000000)) break;
    } else if (parser.expire(NowMs(), &thrown)) {
      trace("RX", thrown, QStringLiteral("partial frame dropped"));
    }
    SimRequest request;
    while (true) {
      const SimRequestParser::Result res = parser.next(&request, &thrown);
      if (res == SimRequestParser::None) break;
      if (res == SimRequestParser::Skipped) trace("RX", thrown, QStringLiteral("not a frame, skipped"));
      if (res == SimRequestParser::BadChecksum) trace("RX", thrown, QStringLiteral("wrong checksum, no answer"));
      if (res != SimRequestParser::Frame) continue;
      QString note;
      std::optional<QByteArray> reply;
      std::vector<SimLateReply> late;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(request.bytes);
        if (received_.size() > kMaxKeptFrames) received_.removeFirst();
        reply = responder_.respond(request, &note);
        late = responder_.takeLateReplies();
      }
      trace("RX", request.bytes, note);
      for (const SimLateReply& l : late) {
        const int64_t from = l.afterAnswer ? readNs + request.bytes.size() * kByteNs : readNs;
        const Pending item{from + int64_t(l.afterMs) * 1000000, l.bytes};
        pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), item,
                                         [](const Pending& a, const Pending& b) { return a.dueNs < b.dueNs; }),
                        item);
      }
      // A pseudo-terminal hands over the request at once; on the wire it takes its bytes' time.
      if (reply) {
        send(*reply, readNs + request.bytes.size() * kByteNs);
        if (!stopping_) sendNoise();
      }
      if (!sendDue()) return;
    }
  }
}
