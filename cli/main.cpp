// parlix-cli: the transfer commands without a window, for scripts and service lines.
#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>

#include "cli/CliArguments.h"
#include "cli/CliCommands.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is an error the run reports (exit 3, the service log
  // kept), not a signal that ends it half-way.
  ::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  CliOptions options;
  QString error;
  if (!ParseCliArguments(args, &options, &error)) {
    fprintf(stderr, "parlix-cli: %s\n\n%s", error.toUtf8().constData(),
            CliSynopsis().toUtf8().constData());
    return ExitUsage;
  }
  const int status = RunCliCommand(options, stdout, stderr);
  fflush(stdout);
  return status;
}
