#pragma once
#include <QString>
#include <QStringList>

#include "link/ExitStatus.h"

// The command line of parlix-cli.
struct CliOptions {
  enum Command { None, ReadAll, WriteAll, Compare, ReadOne, WriteOne, Apply, Check, Ports, History, Help, Version, Fleet, Serve };
  Command command = None;
  int port = 0;  // COM number; 0: ComPort of the configuration file
  int lang = 0;  // 1..5; 0: Sprache of the configuration file
  QString num;   // parameter number of read / write
  QStringList nums;  // apply: the parameter numbers to apply; empty: every difference
  QString file;
  QString out;
  bool verify = false;
  bool partial = false;  // read, read-all: OUT is stored even when not every row was read
  bool backup = false;  // write-all, apply: the control's values kept in a snapshot first
  QString device;     // --device: this device for the run instead of what COMn names
  bool json = false;  // --json: one JSON document on standard output instead of the text
  QString machine;    // --machine: the machine's name in the history; empty: the set's default
  QStringList history;  // history: the words after it
  QString message;      // history approve -m: why the set is approved
  // serve: the address to listen on, the file of the token every request must carry, the
  // minutes between pulls of the history's remote (0: none).
  QString listen;
  QString tokenFile;
  int pullEvery = 0;
  // fleet: the machines file, the command run on each machine (read-all, compare,
  // write-all), --only and --jobs.
  QString machines;
  Command fleetCommand = None;
  QStringList only;
  int jobs = 0;  // machines at once; 0: all
};

// The command's word on the command line ("read-all", "ports", ...); empty for the others.
QString CliCommandWord(CliOptions::Command command);

// args without the program name. False with *error set on a usage error.
bool ParseCliArguments(const QStringList& args, CliOptions* options, QString* error);
// --help: the synopsis, then what the operands, options and exit statuses mean. A usage
// error shows the synopsis only, so that its one-line cause stays in sight.
QString CliUsage();
QString CliSynopsis();
QString CliDetails();
// What --backup does and where the snapshots are.
QString CliBackupDetails();
