#include "serial/SerialErrors.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::string Blanked(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

std::string SystemText(int err) {
  char buf[256];
  // The GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? text : "";
}

std::string GroupOf(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) return "dialout";
  std::vector<char> buf(4096);
  struct group grp {};
  struct group* found = nullptr;
  if (getgrgid_r(st.st_gid, &grp, buf.data(), buf.size(), &found) == 0 && found &&
      found->gr_name && *found->gr_name && std::strcmp(found->gr_name, "root") != 0)
    return found->gr_name;
  return "dialout";
}

std::string UserName() {
  std::vector<char> buf(4096);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_name)
    return found->pw_name;
  return "$USER";
}

}  // namespace

ESerialException::ESerialException() : ESerialException("Serial port error", -1) {}
ESerialException::ESerialException(std::string message, int errorCode)
    : message_(std::move(message)), errorCode_(errorCode) {}

EBadId::EBadId() : ESerialException("Specified serial port doesn't exist", -2001) {}
EAlreadyOpen::EAlreadyOpen() : ESerialException("Serial port already open", -2008) {}
ENoPortSelected::ENoPortSelected()
    : ESerialException("The ComNumber property of the serial port has not been set", -2011) {}
ECommNotOpen::ECommNotOpen() : ESerialException("Serial port not open", -2007) {}
EOutputBufferTooSmall::EOutputBufferTooSmall()
    : ESerialException("Output buffer too small for block", -3006) {}
EBufferIsEmpty::EBufferIsEmpty() : ESerialException("Buffer is empty", -3007) {}
EBadArgument::EBadArgument() : ESerialException("Bad argument passed to function", -1002) {}
EPortNotAssigned::EPortNotAssigned()
    : ESerialException("ComPort component not assigned", -2012) {}

EInOutError::EInOutError(int errorCode, std::string message)
    : message_(Blanked(std::move(message))), errorCode_(errorCode) {}

namespace serialdev {

void ThrowSystemError(int err, const std::string& device) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      throw EBadId();
    case EBUSY:
    case EWOULDBLOCK:
      throw EAlreadyOpen();
    case ENOMEM:
      throw std::bad_alloc();
    case EACCES:
    case EPERM: {
      // The usual cause: serial devices belong to a group the user is not in yet.
      const std::string group = GroupOf(device);
      throw EInOutError(err, SystemText(err) + ": " + device + " - add the user to the group " +
                                 group + " (sudo usermod -aG " + group + " " + UserName() +
                                 "), then log out and in again");
    }
    default:
      throw EInOutError(err, SystemText(err));
  }
}

void ThrowDeviceGone(const std::string& device) {
  throw EInOutError(EIO, SystemText(EIO) + ": " + device +
                             " has gone away (adapter unplugged?)");
}

}  // namespace serialdev
