#include "serial/SerialPort.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "platform/DataRoot.h"
#include "serial/WakeFd.h"

namespace serialhooks {
namespace {
PortChooser g_chooser;
ErrorReporter g_reporter;
}  // namespace

void SetPortChooser(PortChooser chooser) { g_chooser = std::move(chooser); }
void SetErrorReporter(ErrorReporter reporter) { g_reporter = std::move(reporter); }

}  // namespace serialhooks

namespace {

// A program without windows has no box to show a handler's error in: it goes to the
// standard error stream, where such a program reports everything.
void ReportHandlerError(const std::exception& error, int comNumber) {
  if (serialhooks::g_reporter) {
    serialhooks::g_reporter(error, comNumber);
    return;
  }
  std::fprintf(stderr, "%s\n", error.what());
}

}  // namespace

TSerialPort::TSerialPort(QObject* owner) : QObject(owner), core_(*this) {
  notifyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (notifyFd_ < 0) throw std::bad_alloc();
  notifier_ = new QSocketNotifier(notifyFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TSerialPort::NotificationWaiting);
}

TSerialPort::~TSerialPort() {
  DropAhead();
  if (core_.State() == serialcore::PortState::Open) Tell(PortEvent::Closing);
  if (core_.Close(true) == serialcore::CloseResult::Closed) Tell(PortEvent::Closed);
  delete notifier_;
  ::close(notifyFd_);
}

bool TSerialPort::Open() const {
  const serialcore::PortState state = core_.State();
  if (state == serialcore::PortState::Open) return !core_.DeviceGone();
  return state == serialcore::PortState::ShuttingDown;
}

void TSerialPort::SetOpen(bool value) {
  // Opening or closing on purpose starts afresh: a loss told of nobody is forgotten.
  if (value) {
    FinishPendingClose();
    ReleaseIfGone();
    lost_ = nullptr;
    if (core_.State() == serialcore::PortState::Closed) OpenNow();
  } else {
    lost_ = nullptr;
    DropAhead();
    if (core_.State() == serialcore::PortState::Open) CloseNow();
  }
}

void TSerialPort::SetComNumber(uint16_t value) {
  if (value == comNumber_) return;
  ReleaseIfGone();
  lost_ = nullptr;
  if (core_.State() != serialcore::PortState::Open) {
    comNumber_ = value;
    return;
  }
  // The notification set-up (handlers, triggers) lives on in this object meanwhile.
  CloseNow();
  comNumber_ = value;
  if (core_.State() == serialcore::PortState::Closed) OpenNow();
}

std::string TSerialPort::DevicePath() const {
  if (!device_.isEmpty()) return QFile::encodeName(device_).toStdString();
  return QFile::encodeName(platform::PortDevicePath(comNumber_)).toStdString();
}

void TSerialPort::OpenNow() {
  if (device_.isEmpty() && comNumber_ == 0) {
    // Without a number there is nothing to try but what the user picks.
    if (!promptForPort_) throw EBadId();
    const int chosen = serialhooks::g_chooser ? serialhooks::g_chooser() : 0;
    if (chosen <= 0) throw ENoPortSelected();
    comNumber_ = static_cast<uint16_t>(chosen);
  }
  const std::string path = DevicePath();
  std::unique_ptr<serialcore::PortLine> line;
  if (ahead_ && ahead_->Device() == path) {
    // Still opening: waited for, as a second open of the device would take as long, and
    // be refused where the device is held exclusively.
    const std::shared_ptr<serialcore::LineAhead> ahead = std::move(ahead_);
    DropAhead();
    ahead->AwaitEnd();
    line = ahead->Take();  // raises the open's error
  } else {
    DropAhead();
    if (givenUp_ && givenUp_->Device() == path) givenUp_->AwaitEnd();
  }
  givenUp_.reset();
  if (!line && ClosedJustNow(path)) line = serialcore::OpenPortLine(path, true);
  core_.Open(path, std::move(line));
  Tell(PortEvent::Opened);
}

void TSerialPort::OpenAhead(std::function<void()> ended) {
  // The same line still on its way is waited for, not opened a second time beside it (a
  // device held exclusively would refuse that open).
  if (aheadNotifier_ && core_.State() == serialcore::PortState::Closed && ahead_->Device() == DevicePath()) {
    aheadEnded_ = std::move(ended);
    return;
  }
  DropAhead();
  if (core_.State() != serialcore::PortState::Closed || (device_.isEmpty() && comNumber_ == 0)) {
    // Open already, or a port still to be chosen: the open itself decides; nothing to wait for.
    QTimer::singleShot(0, this, std::move(ended));
    return;
  }
  const std::string path = DevicePath();
  std::shared_ptr<serialcore::LineAhead> before;
  if (givenUp_ && givenUp_->Device() == path) before = std::move(givenUp_);
  givenUp_.reset();
  const std::shared_ptr<serialcore::LineAhead> ahead =
      serialcore::LineAhead::Start(path, std::move(before), ClosedJustNow(path));
  ahead_ = ahead;
  aheadEnded_ = std::move(ended);
  aheadNotifier_ = new QSocketNotifier(ahead->WakeFd(), QSocketNotifier::Read, this);
  // The notifier keeps the open's share, and so its descriptor, for as long as it lives.
  connect(aheadNotifier_, &QSocketNotifier::activated, this, [this, ahead] {
    if (ahead_ == ahead) AheadEnded();
  });
}

void TSerialPort::AheadEnded() {
  StopWatchingAhead();
  const std::function<void()> ended = std::move(aheadEnded_);
  aheadEnded_ = nullptr;
  if (ended) ended();
}

// Inside the notifier's own signal it may not be deleted at once.
void TSerialPort::StopWatchingAhead() {
  if (!aheadNotifier_) return;
  aheadNotifier_->setEnabled(false);
  aheadNotifier_->deleteLater();
  aheadNotifier_ = nullptr;
}

void TSerialPort::DropAhead() {
  StopWatchingAhead();
  aheadEnded_ = nullptr;
  if (!ahead_) return;
  ahead_->Abandon();
  givenUp_ = std::move(ahead_);
}

bool TSerialPort::ClosedJustNow(const std::string& path) const {
  return path == closedPath_ && std::chrono::steady_clock::now() - closedAt_ < std::chrono::seconds(3);
}

void TSerialPort::CloseNow() {
  closedPath_ = DevicePath();
  closedAt_ = std::chrono::steady_clock::now();
  Tell(PortEvent::Closing);
  if (core_.Close() == serialcore::CloseResult::Deferred) {
    QMetaObject::invokeMethod(this, &TSerialPort::CompleteDeferredClose, Qt::QueuedConnection);
    return;
  }
  Tell(PortEvent::Closed);
}

void TSerialPort::CompleteDeferredClose() {
  // Finished already: the port was wanted again before this call came round.
  if (core_.State() != serialcore::PortState::ShuttingDown) return;
  if (!core_.FinishDeferredClose()) {
    // A handler is still running (it opened a modal box, say); look again shortly.
    QTimer::singleShot(5, this, &TSerialPort::CompleteDeferredClose);
    return;
  }
  Tell(PortEvent::Closed);
}

void TSerialPort::ReleaseIfGone() {
  // Inside a handler the threads cannot end under it: the core raises the device's loss
  // until the DeviceGone notification, which follows the handler, closes the port.
  if (core_.State() == serialcore::PortState::Open && core_.DeviceGone() &&
      !core_.InNotification()) {
    if (core_.LostInUse()) lost_ = core_.LossError();
    CloseNow();
  }
}

// A close asked for inside a handler that has returned meanwhile ends now, so that what
// follows goes to the reopened port instead of to one that is going away.
void TSerialPort::FinishPendingClose() {
  if (core_.State() == serialcore::PortState::ShuttingDown && core_.FinishDeferredClose())
    Tell(PortEvent::Closed);
}

void TSerialPort::OpenIfClosed() {
  FinishPendingClose();
  ReleaseIfGone();
  if (lost_) {
    // Told once, to whoever uses the port next; the call after it connects again.
    const std::exception_ptr lost = lost_;
    lost_ = nullptr;
    std::rethrow_exception(lost);
  }
  if (core_.State() != serialcore::PortState::Closed) return;
  if (!autoOpen_) throw ECommNotOpen();
  OpenNow();
}

void TSerialPort::SendByte(uint8_t byte) {
  OpenIfClosed();
  core_.SendByte(byte);
}

void TSerialPort::SendBytes(const uint8_t* bytes, size_t n) {
  OpenIfClosed();
  core_.SendBytes(bytes, n);
}

uint8_t TSerialPort::ReceiveByte() { return core_.ReceiveByte(); }

void TSerialPort::DiscardInput() {
  OpenIfClosed();
  core_.DiscardInput();
}

void TSerialPort::DiscardOutput() {
  OpenIfClosed();
  core_.DiscardOutput();
}

int TSerialPort::RegisterUser(TPortUser user) {
  users_.emplace_back(nextUser_, std::move(user));
  return nextUser_++;
}

void TSerialPort::UnregisterUser(int id) {
  for (auto it = users_.begin(); it != users_.end(); ++it)
    if (it->first == id) {
      users_.erase(it);
      return;
    }
}

void TSerialPort::Tell(PortEvent event) {
  const auto users = users_;  // a user may unregister while being told
  for (const auto& user : users) user.second(event);
}

void TSerialPort::PostNotification() { serialcore::Poke(notifyFd_); }

void TSerialPort::NotificationWaiting() {
  // One notification at most is under way, so several wake-ups ask for the same one.
  serialcore::TakeWakes(notifyFd_);
  RunNotification();
}

void TSerialPort::RunNotification() {
  serialcore::Note note;
  if (!core_.BeginNotification(&note)) return;
  if (note.kind == serialcore::NoteKind::DeviceGone) {
    core_.EndNotification();
    ReleaseIfGone();
    return;
  }
  std::exception_ptr error;
  try {
    // Copies: a handler may replace the handlers (the light controller does on close).
    if (note.kind == serialcore::NoteKind::DataAvail) {
      const TDataAvailEvent handler = OnDataAvail;
      if (handler) handler(this, note.count);
    } else {
      const TTriggerEvent handler =
          note.kind == serialcore::NoteKind::Status ? OnTriggerStatus : OnTriggerTimer;
      if (handler) handler(this, note.trigger);
    }
  } catch (...) {
    error = std::current_exception();
  }
  core_.EndNotification();
  // Shown after the dispatcher is released, so the box holds up nothing behind it.
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ReportHandlerError(e, comNumber_);
  } catch (...) {
    ReportHandlerError(ESerialException(), comNumber_);
  }
}
