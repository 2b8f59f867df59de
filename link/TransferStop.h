#pragma once
#include "i18n/LanguageTables.h"
#include "link/TransferEngine.h"

// How far a command came, from its outcomes: the rows it wrote, read or compared, out of
// those it was to. A row counts once, however often it was answered.
struct StopCount {
  i18n::CountWord word = i18n::CountWord::Written;
  int done = 0;
  int total = 0;  // 0: the command transfers no row (TakeMarked, None)
};
StopCount CountAtStop(const ParameterSet& set, const TransferEngineState& state, TransferCommands command);
