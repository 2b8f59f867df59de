#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>

#include "fleet/MachineResult.h"
#include "i18n/Texts.h"

// What a fleet run tells at its end, made from the machines' results.

// The outcome in a few words: "done", "identical", "3 different", "2 refused",
// "3 different, 1 refused", "no answer", "port error", ...
QString OutcomeText(const MachineResult& result);

// The lines under a machine in the summary: each differing row (number, PC value, control
// value), each refused row, the error, how far an unfinished command came. Not indented.
QStringList DetailLines(const MachineResult& result, const i18n::Texts& texts);

// The table a person reads at a glance: a heading, one line per machine (name, device,
// dialect, outcome) with its detail lines under it, and a closing count of the outcomes.
QString SummaryTable(const QList<MachineResult>& results, const i18n::Texts& texts);

// What the run was asked to do, for the JSON document.
struct FleetRunInfo {
  QString command;       // "read-all", "compare", "write-all"
  QString machinesFile;  // absolute paths
  QString file;
  QString outDir;        // read-all only
};

// One object per machine (name, device, dialect, outcome, exit, counts, rows, files, and
// every command it ran with every row's outcome), under the run's command and files, with
// the run's exit status.
QJsonObject MachineJson(const MachineResult& result);
QJsonObject FleetJson(const FleetRunInfo& info, const QList<MachineResult>& results, int status);
