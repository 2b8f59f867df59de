#pragma once
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "fleet/MachinesFile.h"
#include "link/ExitStatus.h"
#include "link/LinkState.h"

// What became of one machine of a fleet run, as data: the summary table, --json, the exit
// status and the service log are made from it.
struct MachineResult {
  enum class End {
    NotStarted,        // the run was stopped before this machine's turn
    Done,              // every row transferred (and, with --verify, read back the same)
    Identical,         // compare: the control holds the set
    Faults,            // rows differing or refused (counts below)
    StoppedByControl,  // dialect-2 error 4 or 5: no further row was sent
    NoAnswer,
    PortError,         // the port missing, busy, gone or dropped
    FileError,         // OUT or the backup snapshot could not be stored
    NothingWritten,    // the set does not suit this control (its dialect): nothing was sent
    Interrupted,       // Ctrl-C, SIGTERM or SIGHUP while it ran
  };
  MachineEntry machine;
  End end = End::NotStarted;
  int status = 0;      // the exit status this machine alone would give
  int dialect = -1;    // the dialect last spoken; -1 before any command
  bool confirmed = false;
  int different = 0;
  int refused = 0;
  QList<RowOutcome> differing;    // of the compare that decided the outcome
  QList<RowOutcome> refusedRows;  // of the command that decided the outcome
  QString detail;  // the port's or the file's error, the control's stop text
  QStringList notes;  // what else the run found: values outside their limits, a snapshot not kept
  // How far the command in hand came: rows done of total, and what was done to them
  // ("written", "read", "compared").
  int done = 0;
  int total = 0;
  QString doneWhat;
  QString inFlight;  // a write cut short: the number whose frame went out unanswered
  QString out;       // read-all: the file stored; empty when none was
  QString snapshot;  // the snapshot the last read or compare left
  QJsonArray phases;  // one object per command run (CommandJson)
};

// The run's exit status: 0 when every machine is done or identical, else the highest of
// the machines' statuses (1 differences or refusals, 2 no answer, 3 file or port error,
// 4 stopped by the control, 130 interrupted).
int FleetStatus(const QList<MachineResult>& results);
