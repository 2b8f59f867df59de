#pragma once
#include <exception>
#include <functional>

class TSerialPort;

// The window layer's answers to `port`: the port selection dialog when the port number is
// 0, and the program's error box for errors inside a notification handler. Given to the
// port before it first opens.
void InstallSerialWindowHooks(TSerialPort& port);

// The error box for a serial error: the port's text, and on a second line the port and its
// device ("COM2 → /dev/ttyUSB0").
void ShowPortErrorBox(const std::exception& error, int comNumber);

// Runs one piece of event handling on `port`; an error leaving it is shown by
// ShowPortErrorBox with the port's number at that moment, and false returned instead.
bool DeliverReportingPortErrors(const TSerialPort& port, const std::function<bool()>& deliver);
