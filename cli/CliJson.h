#pragma once
#include <QJsonObject>
#include <cstdio>
#include <functional>

#include "cli/CliArguments.h"
#include "cli/CliStream.h"
#include "cli/CliTransfer.h"
#include "link/CommandJson.h"

// parlix-cli --json: the run as one JSON document, made from the engine's outcomes and
// results of each command (never from the text lines).

using CliRun = std::function<int(const CliOptions& options, CliStream& out, CliStream& err,
                                 const CliCommandObserver& observer)>;

// Runs `run` with its text output dropped, each command it runs told to the observer that
// makes the document, and its standard error collected, then passes that
// on to err and prints the document on out: command, port, device, file, dialect, the
// commands run ("phases": an apply's compare and its write-marked, a write-all --verify's
// write and compare), what was said on standard error ("messages") and the exit status.
// Returns the exit status.
int RunAsJson(const CliOptions& options, CliStream& out, CliStream& err, const CliRun& run);
