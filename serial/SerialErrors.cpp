/*
 * Builds the serial service's exceptions with their texts and codes, and turns a system error met
 * on a device into the matching exception. For a refused permission, the text adds advice built
 * from the device's resolved path, the group that owns it and that group's permission bits (read
 * with stat, which follows links), and the effective user's name. Name lookups use the reentrant
 * getgrgid_r and getpwuid_r into local buffers. Any failed lookup falls back to a usable default
 * rather than raising.
 */
#include "serial/SerialErrors.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Each byte below 0x20, and DEL, becomes a space, so "a\nb" reads "a b". The unsigned cast leaves
// bytes from 0x80 up, such as UTF-8, as they are.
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

// The group a device belongs to (links followed), and whether that group may use it.
struct DeviceGroup {
  bool root = false;
  std::string name = "dialout";  // unknown: the usual group of serial devices
  bool mayUse = true;
};

// When stat fails the defaults stand (group dialout, not root, usable), so the advice still says
// to join dialout.
DeviceGroup GroupOf(const std::string& device) {
  DeviceGroup g;
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) return g;
  std::vector<char> buf(4096);
  struct group grp {};
  struct group* found = nullptr;
  // With no group entry, or a 4096-byte buffer too small for it, the numeric gid becomes the name,
  // e.g. "20".
  if (getgrgid_r(st.st_gid, &grp, buf.data(), buf.size(), &found) == 0 && found &&
      found->gr_name && *found->gr_name)
    g.name = found->gr_name;
  else
    g.name = std::to_string(st.st_gid);
  g.root = st.st_gid == 0;
  // Both group read and write are needed: mode 0640 gives false, which adds the chmod step to the
  // advice.
  g.mayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  return g;
}

std::string RealPath(const std::string& device) {
  char real[PATH_MAX];
  // If realpath fails, the given path is used, and the advice then names one path only.
  return realpath(device.c_str(), real) ? std::string(real) : device;
}

std::string UserName() {
  std::vector<char> buf(4096);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_name)
    return found->pw_name;
  // The literal "$USER" stays in the suggested command, where a shell expands it when the command
  // is pasted.
  return "$USER";
}

// What a user who may not open `device` can do about it.
std::string AccessAdvice(const std::string& device) {
  const std::string user = UserName();
  const std::string real = RealPath(device);
  // A by-id link shows as "/dev/serial/by-id/x (/dev/ttyUSB0)"; a plain node shows once.
  const std::string named = real == device ? device : device + " (" + real + ")";
  const DeviceGroup group = GroupOf(device);
  if (group.root) {
    // Joining the group root is no answer: a serial group has to be given the device.
    return named + " belongs to the group root, so only root may use it - give the group "
           "dialout access to it (sudo chgrp dialout " + real + "; sudo chmod g+rw " + real +
           "; a udev rule with GROUP=\"dialout\" keeps it so after re-plugging), add the "
           "user to the group dialout (sudo usermod -aG dialout " + user +
           "), then log out and in again";
  }
  // The usual case: serial devices belong to a group the user is not in yet.
  std::string advice = named + " - add the user to the group " + group.name +
                       " (sudo usermod -aG " + group.name + " " + user + ")";
  // Group uucp with mode 0600 gives "… add the user to the group uucp (…) and let the group use it
  // (sudo chmod g+rw …), then log out and in again".
  if (!group.mayUse) advice += " and let the group use it (sudo chmod g+rw " + real + ")";
  return advice + ", then log out and in again";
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

// Only EACCES and EPERM get the access advice; any errno not listed keeps just the system's text,
// with errno as the code.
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
    case EPERM:
      throw EInOutError(err, SystemText(err) + ": " + AccessAdvice(device));
    default:
      throw EInOutError(err, SystemText(err));
  }
}

void ThrowDeviceGone(const std::string& device) {
  // The code is EIO, and the text is blanked like any other EInOutError.
  throw EInOutError(EIO, SystemText(EIO) + ": " + device +
                             " has gone away (adapter unplugged?)");
}

}  // namespace serialdev
