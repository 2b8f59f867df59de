#pragma once
#include <cstdio>

#include "cli/CliStream.h"

// parlix-cli ports: COM1..COM4 with the device each names ("—" when it is absent), then the
// serial devices present, by-id names first; as text, or with json as one JSON document.
// Returns the exit status (0).
int ListPorts(bool json, CliStream& out);
