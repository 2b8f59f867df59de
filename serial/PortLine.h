#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the serial service's threads move bytes through: a serial device on this machine, or
// a connection to a serial device server on the network. Above this the service, and the
// transfer engine above it, cannot tell them apart.
namespace serialcore {

class PortLine {
 public:
  virtual ~PortLine() = default;  // lets the line go

  // Polled for input by the receive thread and for room by the output thread.
  virtual int Descriptor() const = 0;

  // Received bytes for the program (dispatcher thread, input lock held): the count given,
  // 0 when nothing more waits now, -1 when the line has gone.
  virtual ssize_t Read(uint8_t* into, size_t room) = 0;

  // Bytes to send (output thread): the count taken, or -1 with errno EAGAIN (no room now:
  // poll for it), EIO or ENXIO (the line has gone) or another failure. With n 0 it only
  // sends what it still holds.
  virtual ssize_t Write(const uint8_t* bytes, size_t n) = 0;
  // Bytes taken by Write and not yet on their way.
  virtual bool Holding() const { return false; }

  // Drops what waits to be read (input lock held) / what waits to be sent; raises.
  virtual void DiscardInput() = 0;
  virtual void DiscardOutput() = 0;

  // DTR and RTS on, once more after the threads run (a device server sets them at open).
  virtual void AssertModemLines() {}

  // Raises the loss of the line: the text the user sees when it has gone.
  virtual void ThrowGone() const = 0;

  // A loss after the line was used ends that use with an error, even when the line could be
  // opened again at once (a connection: the next one is a new session at the server).
  virtual bool LossEndsUse() const { return false; }
};

// The line `device` names: a socket:// or rfc2217:// address reaches a device server, any
// other name is a serial device. Raises the open's error and leaves nothing open then.
// `closedJustNow`: the caller closed a line to the same device a moment ago; a device server
// that says its port is in use may not have seen that close yet and is asked again.
std::unique_ptr<PortLine> OpenPortLine(const std::string& device, bool closedJustNow = false);

}  // namespace serialcore
