#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

#include "cli/CliArguments.h"
#include "cli/CliStream.h"

// parlix-cli history approve and history drift: the approved sets kept in the history, and
// each machine's rows that differ from its set, from the history alone.

// history approve NAME FILE | approve --machines MACHINES FILE [-m MESSAGE]; false with
// *error on a usage error.
bool CheckApproveWords(const CliOptions& options, QString* error);
int RunApprove(const CliOptions& options, CliStream& out, CliStream& err);

// history drift [NAME] [--json]: 0 when no machine drifted, 1 when one did, 3 when the
// history cannot be read.
int RunDrift(const CliOptions& options, CliStream& out, CliStream& err);
