#pragma once

// An eventfd that wakes another thread's poll: made non-blocking, poked from any thread,
// its wake-ups taken by the thread that was woken.
namespace serialcore {

// A new one; raises the system's error.
int NewWakeFd();
// Wakes whoever polls fd (nothing for -1).
void Poke(int fd);
// Takes every wake-up waiting, so that the next poll waits again.
void TakeWakes(int fd);

}  // namespace serialcore
