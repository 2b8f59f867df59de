#pragma once
#include <cstdint>

// Settings of the configuration file, shared by the windows.
extern int32_t Sprache;     // 1 German, 2 English, 3 French, 4 Italian, 5 Spanish
extern int32_t ComPort;     // 1..4: COM1..COM4
extern int32_t DruckModus;  // 0 without memo, 1 with memo, 2 memo only
