// parlix-sim: a simulated control for trying Parlix without a machine, and for tests.
#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "sim/SimArguments.h"
#include "sim/SimControl.h"
#include "platform/DemoSet.h"
#include "sim/SimListener.h"

int main(int argc, char** argv) {
  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // The demo set is found beside the program.
  QCoreApplication app(argc, argv);

  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  SimProgramOptions o;
  QString error;
  if (!ParseSimArguments(args, &o, &error)) {
    fprintf(stderr, "parlix-sim: %s\n\n%s", qPrintable(error), qPrintable(SimUsage()));
    return 2;
  }
  if (o.help) {
    fputs(qPrintable(SimUsage()), stdout);
    return 0;
  }

  if (o.behaviour.noise && !o.seedGiven)
    o.behaviour.noiseSeed = uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
  SimControl control(o.behaviour);
  // Without a file the control holds the demo set, so that there is something to read.
  const QString file = o.file.isEmpty() ? platform::DemoSetPath() : o.file;
  if (!file.isEmpty() && !control.loadParamFile(file, &error)) {
    fprintf(stderr, "parlix-sim: %s\n", qPrintable(error));
    return 2;
  }
  if (o.trace) control.setTrace([](const QString& line) { fprintf(stderr, "%s\n", qPrintable(line)); });
  SimListener listener;
  if (!control.start(o.listen >= 0 ? 0 : o.port, &error, o.replace) ||
      (o.listen >= 0 && !listener.start(o.listen, o.telnet, control.devicePath(), &error))) {
    fprintf(stderr, "parlix-sim: %s\n", qPrintable(error));
    return 1;
  }
  if (o.listen >= 0)
    printf("%s (and [::1]:%d) -> %s\n", qPrintable(listener.address()), listener.port(),
           qPrintable(control.devicePath()));
  else
    printf("COM%d: %s -> %s\n", o.port, qPrintable(control.linkPath()), qPrintable(control.devicePath()));
  printf("dialect %d, %d parameters held", o.behaviour.dialect, control.heldCount());
  if (!file.isEmpty()) printf(" (%s)", qPrintable(file));
  // Printed so that a run that went wrong can be repeated with --seed.
  if (o.behaviour.noise) printf(", noise seed %u", unsigned(o.behaviour.noiseSeed));
  printf("; stop with Ctrl-C\n");
  fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  listener.stop();
  control.stop();
  return 0;
}
