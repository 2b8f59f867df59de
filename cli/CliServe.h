#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

#include "cli/CliArguments.h"
#include "cli/CliStream.h"

// parlix-cli serve: the plant view of the history in the data root, in a browser.

// The options that take a value and belong to serve (--listen, --token-file, --pull-every)
// or history approve (-m, --machines). Returns how many arguments it took from args[i] on:
// 0 when args[i] is none of them, -1 with *error for a missing or bad value.
int TakeValuedOption(const QStringList& args, int i, CliOptions* options, QString* error);

// serve's operands (none) and options; false with *error. Options of serve given to
// another command are refused there too.
bool CheckServeWords(const CliOptions& options, bool serve, const QStringList& operands, QString* error);

// Serves until Ctrl-C or SIGTERM; 0 then, 3 when it cannot start.
int RunServe(const CliOptions& options, CliStream& out, CliStream& err);

// What serve does, for --help.
QString CliServeDetails();
