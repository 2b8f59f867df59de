#pragma once
#include <QString>
#include <cstdio>
#include <memory>

#include "cli/CliArguments.h"
#include "cli/CliStream.h"
#include "history/HistoryKeeper.h"

class CliTransfer;
struct ParamFile;

// parlix-cli history: the machines' history in the data root, and sharing it.

// The words after "history" and the options given with them; false with *error on a usage
// error.
bool CheckHistoryWords(const CliOptions& options, QString* error);

// Runs "history ..."; returns the exit status.
int RunHistory(const CliOptions& options, CliStream& out, CliStream& err);

// What the history commands mean, for --help.
QString CliHistoryDetails();

// Each command the run ends leaves its point in the history of `machine` (empty: the set's
// default name): the run's set as it stands then, with the control line and memo of `file`.
// A history that cannot be written is said once on err. With verify, a write-all's point
// waits for the compare that reads it back. Keep the keeper for the run.
std::unique_ptr<history::Keeper> KeepHistory(CliTransfer& link, const ParamFile& file, const QString& machine,
                                             bool verify, CliStream& err);
