#pragma once

// The window layer's answers to the serial port: the port selection dialog when the port
// number is 0, and the program's error box for errors inside a notification handler.
// Installed once at start-up, before the transfer window opens its port.
void InstallSerialWindowHooks();
