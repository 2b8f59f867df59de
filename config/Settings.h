#pragma once
#include <cstdint>

namespace config {

// The settings of the configuration file: a value that the window and parlix-cli load and
// hand on to whatever needs them. All 0 until a file (or its defaults) has been read.
struct Settings {
  int32_t Sprache = 0;     // 1 German, 2 English, 3 French, 4 Italian, 5 Spanish
  int32_t ComPort = 0;     // 1..4: COM1..COM4
  int32_t DruckModus = 0;  // 0 without memo, 1 with memo, 2 memo only
};

// What a missing file or a missing setting stands for.
constexpr Settings kDefaultSettings{1, 1, 1};

}  // namespace config
