#pragma once
#include <functional>
#include <QString>
#include <memory>

class QSocketNotifier;

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal, a dropped remote session) while it lives:
// instead of ending the process, each calls onStop on the event loop with the signal's
// number. One at a time in a process.
class StopSignals {
 public:
  explicit StopSignals(std::function<void(int signal)> onStop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void Arrived();

  std::function<void(int)> onStop_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// "Ctrl-C", "SIGTERM", "SIGHUP".
QString StopSignalName(int signal);
