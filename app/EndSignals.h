#pragma once
#include <functional>

// SIGTERM, SIGHUP and SIGINT (a session that ends, a terminal closed, Ctrl-C) are taken from
// the event loop: onSignal runs there with the signal's number, as any other event does.
// Call once, after the application object exists.
void WatchEndSignals(std::function<void(int signal)> onSignal);
