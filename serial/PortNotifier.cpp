#include "serial/PortNotifier.h"

#include <QSocketNotifier>
#include <unistd.h>

#include <algorithm>

#include "serial/SerialPort.h"
#include "serial/WakeFd.h"

PortNotifier::PortNotifier(QObject* parent) : QObject(parent), fd_(serialcore::NewWakeFd()) {
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &PortNotifier::RunWaiting);
}

PortNotifier::~PortNotifier() {
  delete notifier_;
  ::close(fd_);
}

void PortNotifier::Post(TSerialPort* port) {
  bool poke;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    // A port has one notification under way at most; a stale one is not posted twice.
    if (std::find(waiting_.begin(), waiting_.end(), port) == waiting_.end()) waiting_.push_back(port);
    poke = !poked_;
    poked_ = true;
  }
  if (poke) serialcore::Poke(fd_);
}

void PortNotifier::Forget(TSerialPort* port) {
  std::lock_guard<std::mutex> lk(mutex_);
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), port), waiting_.end());
}

size_t PortNotifier::Waiting() {
  std::lock_guard<std::mutex> lk(mutex_);
  return waiting_.size();
}

void PortNotifier::RunWaiting() {
  // Taken first, so that a port posting from here on wakes this thread again, also inside a
  // handler that runs an event loop of its own (a modal box).
  serialcore::TakeWakes(fd_);
  {
    std::lock_guard<std::mutex> lk(mutex_);
    poked_ = false;
  }
  for (;;) {
    TSerialPort* port;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      if (waiting_.empty()) return;
      port = waiting_.front();
      waiting_.pop_front();
    }
    // One at a time: a handler may end another port, which then forgets what waits of it.
    port->RunNotification();
  }
}
