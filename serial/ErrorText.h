#pragma once
#include <QString>
#include <exception>

// The text of the error box for an error no handler caught: the error's message with a
// full stop added when its last character sorts after the full stop.
QString ErrorBoxText(const std::exception& error);

// Shows that box under the application title, as the program does for every uncaught
// error.
void ShowErrorBox(const std::exception& error);
