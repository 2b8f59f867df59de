#pragma once
#include <cstdio>

#include "cli/CliStream.h"

struct CliOptions;

// parlix-cli fleet MACHINES COMMAND FILE [OUTDIR]: the command on every machine of the
// machines file at once; the summary (or --json) on out, the machines' lines and the
// errors on err. Returns the exit status.
int RunFleet(const CliOptions& options, CliStream& out, CliStream& err);
