#pragma once
#include <QString>
#include <exception>
#include <functional>

// The one error box of the program: a failure's text under the full-stop rule of
// ErrorBoxText, titled with the application title. The file commands, the serial port's
// error hook and the application's report of uncaught errors all show it. The detail, when
// given, stands on a second line (a serial error names its port and device there).
void ShowErrorBox(const QString& message, const QString& detail = {});
void ShowErrorBox(const std::exception& error, const QString& detail = {});

// Runs one piece of event handling; an exception leaving it is shown in the error box and
// false returned instead.
bool DeliverReportingErrors(const std::function<bool()>& deliver);
