#pragma once

// Exit statuses of parlix-cli, for one machine and for each machine of a fleet run (whose
// own status is the highest of its machines').
enum CliExit : int {
  ExitDone = 0,         // transfer done without error lines, or the sets are identical
  ExitDifferences = 1,  // error lines listed, or compare / verify / apply found differences
  ExitNoAnswer = 2,     // the control did not answer
  ExitFileOrPort = 3,   // missing or malformed file, OUT not writable, port missing, busy, gone
  ExitStopped = 4,      // the control stopped the transfer (error 4 or 5); no further row sent
  ExitUsage = 64,
  ExitInterrupted = 130,
};
