#pragma once
#include <QObject>
#include <cstddef>
#include <deque>
#include <mutex>

class QSocketNotifier;
class TSerialPort;

// How the dispatcher threads of ports hand their notifications to the thread of an event
// loop: one eventfd, read by one socket notifier on that thread, however many ports share
// it. That thread then wakes once for all the ports whose notifications wait, and its event
// loop watches one descriptor instead of one a port (a fleet run has hundreds). Made on the
// thread it delivers to; it outlives the ports that post to it.
class PortNotifier : public QObject {
 public:
  explicit PortNotifier(QObject* parent = nullptr);
  ~PortNotifier() override;
  PortNotifier(const PortNotifier&) = delete;
  PortNotifier& operator=(const PortNotifier&) = delete;

  // Any thread: `port` has a notification waiting. Touches no Qt object.
  void Post(TSerialPort* port);
  // The port is going away: a notification of it that still waits is dropped.
  void Forget(TSerialPort* port);
  // Ports whose notifications wait to run.
  size_t Waiting();

 private:
  void RunWaiting();

  std::mutex mutex_;
  std::deque<TSerialPort*> waiting_;
  bool poked_ = false;  // the eventfd has a wake-up nobody has taken yet
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
