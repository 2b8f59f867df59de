#pragma once
#include <cstdio>

#include "cli/CliArguments.h"

// Runs one parsed command of parlix-cli; returns its exit status. Result texts go to out,
// errors and the progress line to err.
int RunCliCommand(const CliOptions& options, FILE* out, FILE* err);
