/*
 * Turns stop signals into calls on the event loop through a self-pipe. The handler writes the
 * signal number as one byte, a socket notifier wakes the loop, and Arrived drains the pipe and
 * calls onStop.
 */
#include "cli/StopSignals.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read by the event loop: the only safe way out of a handler.
int g_signalWrite = -1;

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int signal) {
  if (g_signalWrite < 0) return;
  const char c = static_cast<char>(signal);
  (void)!::write(g_signalWrite, &c, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onStop) : onStop_(std::move(onStop)) {
  // If no pipe can be made, no handler is installed and the signals keep their default action.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_signalWrite = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Arrived(); });
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : kStopSignals) ::sigaction(signal, &sa, nullptr);
}

StopSignals::~StopSignals() {
  // Handlers are reset before the write end is cleared and closed.
  for (int signal : kStopSignals) ::signal(signal, SIG_DFL);
  g_signalWrite = -1;
  notifier_.reset();
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

void StopSignals::Arrived() {
  char buf[16];
  int signal = 0;
  for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;)
    if (!signal) signal = buf[0];
  if (signal && onStop_) onStop_(signal);
}

QString StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return QStringLiteral("Ctrl-C");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
  }
  return QStringLiteral("signal %1").arg(signal);
}
