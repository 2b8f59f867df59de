#pragma once
#include <termios.h>

#include <memory>
#include <string>

#include "serial/PortLine.h"

// The serial device itself, over POSIX: open it exclusively, put the line into the
// program's fixed setting, raise the modem lines, and let it go again. Qt-free.
namespace serialdev {

// Opens `device` for reading and writing, non-blocking, held exclusively (flock and
// TIOCEXCL), raw 9600 Bd 8N1 without flow control, DTR and RTS on. Returns the
// descriptor; raises the mapped error (SerialErrors.h) and releases everything on failure.
int OpenPort(const std::string& device);

// Whether going from line setting `from` to `to` changes the speed, the data bits, the
// parity or the stop bits: only then does the open wait for queued bytes to leave first.
bool FramingChanges(const termios& from, const termios& to);

// Asserts DTR and RTS. A pseudo-terminal has no modem lines; that is not an error.
void RaiseModemLines(int fd, const std::string& device);

// Releases the exclusive hold and closes the descriptor.
void ClosePort(int fd);

// A serial device as the service's line, opened as OpenPort opens it.
std::unique_ptr<serialcore::PortLine> OpenLocalLine(const std::string& device);

// Whether `device` would do for the port selection list: it opens as the service opens
// it, or it exists but someone else holds it (or the user may not open it yet - the open
// then says how to fix that). A device server's address counts without being asked.
bool ProbePort(const std::string& device);

}  // namespace serialdev
