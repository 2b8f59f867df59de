#pragma once
#include <exception>
#include <string>

// Errors of the serial port service. Each carries the text shown to the user and a
// signed code; they derive from std::exception so the application's general error
// report catches them with everything else. No Qt here: the background threads may
// raise nothing, but the service's calls on the user-interface thread do.
class ESerialException : public std::exception {
 public:
  // The generic failure, for causes that have no text of their own.
  ESerialException();
  ESerialException(std::string message, int errorCode);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  std::string message_;
  int errorCode_;
};

// Opening: the device does not exist.
class EBadId : public ESerialException {
 public:
  EBadId();
};

// Opening: another program holds the port.
class EAlreadyOpen : public ESerialException {
 public:
  EAlreadyOpen();
};

// Opening with port number 0 and the selection dialog not confirmed.
class ENoPortSelected : public ESerialException {
 public:
  ENoPortSelected();
};

// An I/O call finds no open port and may not open it.
class ECommNotOpen : public ESerialException {
 public:
  ECommNotOpen();
};

// SendByte finds the output ring full.
class EOutputBufferTooSmall : public ESerialException {
 public:
  EOutputBufferTooSmall();
};

// ReceiveByte finds nothing waiting.
class EBufferIsEmpty : public ESerialException {
 public:
  EBufferIsEmpty();
};

// The driver rejects a line or flow setting.
class EBadArgument : public ESerialException {
 public:
  EBadArgument();
};

// The light controller is asked to watch without a port.
class EPortNotAssigned : public ESerialException {
 public:
  EPortNotAssigned();
};

// Any other operating-system error; the code is the errno value, the text the system's
// own (control characters turned into blanks).
class EInOutError : public std::exception {
 public:
  EInOutError(int errorCode, std::string message);
  const char* what() const noexcept override { return message_.c_str(); }
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  std::string message_;
  int errorCode_;
};

namespace serialdev {

// Raises the error that stands for the system error `err` met while opening or setting
// up `device`: missing device -> EBadId, held by another process -> EAlreadyOpen, out of
// memory -> std::bad_alloc, anything else -> EInOutError with the system's text (and, for
// a refused permission, the device's real group and how to get access through it).
[[noreturn]] void ThrowSystemError(int err, const std::string& device);

// The text of EIO once the far end has gone (adapter unplugged).
[[noreturn]] void ThrowDeviceGone(const std::string& device);

}  // namespace serialdev
