#pragma once
#include <QString>

// Shows a web address in the user's browser: xdg-open is started detached with the
// address as its one argument. Nothing is reported and nothing waits: a missing xdg-open
// or browser leaves the program as it was.
void OpenWebAddress(const QString& address);
