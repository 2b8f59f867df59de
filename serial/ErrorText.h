#pragma once
#include <QString>
#include <exception>

#include "app/ErrorText.h"

// The error box text of an error no handler caught: its message under the full-stop rule
// of ErrorBoxText(const QString&).
QString ErrorBoxText(const std::exception& error);

// Shows that box under the application title, as the program does for every uncaught
// error.
void ShowErrorBox(const std::exception& error);
