#pragma once
#include <QString>
#include <QStringList>

#include "sim/SimResponder.h"

// The command line of parlix-sim.
struct SimProgramOptions {
  int port = 1;
  int listen = -1;  // a TCP port on the loopback addresses instead of a COM link (0: any free)
  bool telnet = false;  // the TCP port speaks Telnet with the COM port option
  QString file;
  SimBehaviour behaviour;
  bool trace = false;
  bool replace = false;
  bool help = false;
  bool seedGiven = false;  // else the noise's seed is for the caller to choose
};

// args includes the program name first. False with *error set for bad input.
bool ParseSimArguments(const QStringList& args, SimProgramOptions* out, QString* error);

QString SimUsage();
