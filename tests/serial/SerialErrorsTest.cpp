// Error classes, the mapping of system errors, the error box text and the rings.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <new>

#include "platform/BoxTexts.h"
#include "serial/Rings.h"
#include "serial/SerialErrors.h"

namespace {

// One errno case: the error it should raise, named by the exception class expected, and how its
// what() should begin; an empty text goes with bad_alloc, whose text is not checked.
struct MappedCase {
  int err;
  const char* kind;  // "EBadId", "EAlreadyOpen", "EInOutError", "bad_alloc"
  const char* text;  // expected what() start, or "" to skip
};

class SystemErrorMapping : public ::testing::TestWithParam<MappedCase> {};

// Each catch clause first checks that the class it caught is the one the case expects, so a case
// raising the wrong class fails on its name.
TEST_P(SystemErrorMapping, RaisesTheMappedError) {
  const MappedCase c = GetParam();
  try {
    serialdev::ThrowSystemError(c.err, "/dev/ttyUSB7");
    // Reached only when ThrowSystemError returns instead of throwing.
    FAIL() << "nothing raised";
  } catch (const EBadId& e) {
    EXPECT_STREQ(c.kind, "EBadId");
    EXPECT_EQ(e.ErrorCode(), -2001);
    EXPECT_STREQ(e.what(), c.text);
  } catch (const EAlreadyOpen& e) {
    EXPECT_STREQ(c.kind, "EAlreadyOpen");
    EXPECT_EQ(e.ErrorCode(), -2008);
    EXPECT_STREQ(e.what(), c.text);
  } catch (const EInOutError& e) {
    EXPECT_STREQ(c.kind, "EInOutError");
    // Unlike the fixed codes of EBadId and EAlreadyOpen, an EInOutError keeps the errno itself as
    // its code.
    EXPECT_EQ(e.ErrorCode(), c.err);
    // rfind with position 0 finds the text only at the start, so this is a starts-with check: the
    // system text may carry more after it.
    EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
  } catch (const std::bad_alloc&) {
    EXPECT_STREQ(c.kind, "bad_alloc");
  }
}

// ENOENT, ENOTDIR, ENODEV and ENXIO all mean a missing port; EBUSY and EWOULDBLOCK both mean one
// already open; ENOMEM becomes std::bad_alloc.
INSTANTIATE_TEST_SUITE_P(
    Errno, SystemErrorMapping,
    ::testing::Values(MappedCase{ENOENT, "EBadId", "Specified serial port doesn't exist"},
                      MappedCase{ENOTDIR, "EBadId", "Specified serial port doesn't exist"},
                      MappedCase{ENODEV, "EBadId", "Specified serial port doesn't exist"},
                      MappedCase{ENXIO, "EBadId", "Specified serial port doesn't exist"},
                      MappedCase{EBUSY, "EAlreadyOpen", "Serial port already open"},
                      MappedCase{EWOULDBLOCK, "EAlreadyOpen", "Serial port already open"},
                      MappedCase{EIO, "EInOutError", "Input/output error"},
                      MappedCase{ENOTTY, "EInOutError", "Inappropriate ioctl for device"},
                      MappedCase{ENOMEM, "bad_alloc", ""}));

TEST(SystemErrorMapping, PermissionErrorSaysHowToGetAccess) {
  try {
    serialdev::ThrowSystemError(EACCES, "/nonexistent/ttyUSB0");
    FAIL() << "nothing raised";
  } catch (const EInOutError& e) {
    const std::string text = e.what();
    EXPECT_EQ(e.ErrorCode(), EACCES);
    EXPECT_EQ(text.rfind("Permission denied", 0), 0u) << text;
    EXPECT_NE(text.find("/nonexistent/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("dialout"), std::string::npos) << text;
    EXPECT_NE(text.find("usermod"), std::string::npos) << text;
  }
}

// Returns the text of the EACCES error for a device; if nothing is thrown it returns a text that
// fails every starts-with check of its callers.
std::string PermissionText(const std::string& device) {
  try {
    serialdev::ThrowSystemError(EACCES, device);
  } catch (const EInOutError& e) {
    return e.what();
  }
  return "nothing raised";
}

TEST(SystemErrorMapping, PermissionErrorNamesTheDevicesOwnGroup) {
  // A device of a serial group: joining that group is the answer.
  QTemporaryDir dir;
  const std::string device = (dir.path() + "/ttyUSB0").toStdString();
  QFile(QString::fromStdString(device)).open(QIODevice::WriteOnly);
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  // A file of the group root would take the only-root wording tested below, so the file is moved
  // to dialout, or to a fallback group where dialout does not exist; an owner of -1 leaves the
  // owner as it is.
  if (st.st_gid == 0) {
    const group* dialout = getgrnam("dialout");
    const gid_t other = dialout ? dialout->gr_gid : 65534;
    ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), other), 0);
    ASSERT_EQ(stat(device.c_str(), &st), 0);
  }
  // With 0660 the group may read and write, so joining it is all the text should ask for.
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  const group* own = getgrgid(st.st_gid);
  const std::string name = own ? own->gr_name : std::to_string(st.st_gid);
  std::string text = PermissionText(device);
  EXPECT_EQ(text.rfind("Permission denied: " + device + " - add the user to the group " + name +
                           " (sudo usermod -aG " + name + " ",
                       0),
            0u)
      << text;
  // With group access already given, neither the only-root wording nor a chmod hint may appear.
  EXPECT_EQ(text.find("only root"), std::string::npos) << text;
  EXPECT_EQ(text.find("chmod"), std::string::npos) << text;

  // A group that may not use its device has to be let in as well.
  ASSERT_EQ(chmod(device.c_str(), 0600), 0);
  text = PermissionText(device);
  EXPECT_NE(text.find("sudo chmod g+rw " + device), std::string::npos) << text;

  // Through a link the text also names the device itself.
  const std::string link = (dir.path() + "/com1").toStdString();
  ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
  text = PermissionText(link);
  // The link is named first and the device it resolves to follows in brackets.
  EXPECT_EQ(text.rfind("Permission denied: " + link + " (" + device + ") - add the user", 0), 0u)
      << text;
}

TEST(SystemErrorMapping, PermissionErrorOfADeviceOfGroupRootSaysOnlyRootMayUseIt) {
  QTemporaryDir dir;
  const std::string device = (dir.path() + "/ttyS0").toStdString();
  QFile(QString::fromStdString(device)).open(QIODevice::WriteOnly);
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  // The test needs a file of the group root; when one cannot be made, it is skipped rather than
  // failed.
  if (st.st_gid != 0 && chown(device.c_str(), static_cast<uid_t>(-1), 0) != 0)
    GTEST_SKIP() << "no file of the group root can be made here";
  ASSERT_EQ(chmod(device.c_str(), 0600), 0);
  const std::string text = PermissionText(device);
  EXPECT_EQ(text.rfind("Permission denied: " + device +
                           " belongs to the group root, so only root may use it - give the "
                           "group dialout access to it (sudo chgrp dialout " + device +
                           "; sudo chmod g+rw " + device + ";",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("sudo usermod -aG dialout "), std::string::npos) << text;
  // The text must never suggest joining root, so root is never followed by a bracketed command.
  EXPECT_EQ(text.find("group root ("), std::string::npos) << text;  // never: join root
}

TEST(SerialErrors, ClassesCarryTheirCodesAndTexts) {
  const struct {
    // Each error is copied into the base class, so the code and text checked below must be held by
    // ESerialException itself.
    ESerialException error;
    int code;
    const char* text;
  } cases[] = {
      {EBadId(), -2001, "Specified serial port doesn't exist"},
      {EAlreadyOpen(), -2008, "Serial port already open"},
      {ENoPortSelected(), -2011, "The ComNumber property of the serial port has not been set"},
      {ECommNotOpen(), -2007, "Serial port not open"},
      {EOutputBufferTooSmall(), -3006, "Output buffer too small for block"},
      {EBufferIsEmpty(), -3007, "Buffer is empty"},
      {EBadArgument(), -1002, "Bad argument passed to function"},
      {EPortNotAssigned(), -2012, "ComPort component not assigned"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.ErrorCode(), c.code) << c.text;
    EXPECT_STREQ(c.error.what(), c.text);
  }
}

TEST(SerialErrors, SystemTextHasNoControlCharacters) {
  // Each newline, tab and carriage return becomes one space, and the trailing space left by the
  // final carriage return is not trimmed.
  const EInOutError e(5, "line one\nline\ttwo\r");
  EXPECT_STREQ(e.what(), "line one line two ");
}

// A full stop is added only when the last character sorts after '.': letters, '9' and '/' get one,
// while '!', ')' and ',' sort before it, and '.' itself is left alone; an empty message stays
// empty.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Specified serial port doesn't exist", "Specified serial port doesn't exist."},
      {"Serial port already open", "Serial port already open."},
      {"ends with a stop.", "ends with a stop."},
      {"ends with a bang!", "ends with a bang!"},
      {"in brackets (x)", "in brackets (x)"},
      {"a number 9", "a number 9."},
      {"a slash /", "a slash /."},
      {"a comma,", "a comma,"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorBoxText(ESerialException(c.message, -1)), QString::fromUtf8(c.shown));
  // An exception that is not a serial error gets the same treatment.
  EXPECT_EQ(ErrorBoxText(std::runtime_error("Datei nicht gefunden")),
            QStringLiteral("Datei nicht gefunden."));
}

TEST(Rings, WrapAndFullFlag) {
  ByteRing<8> ring;
  ring.Allocate();
  EXPECT_EQ(ring.Count(), 0u);
  for (int i = 0; i < 6; ++i) ring.Push(static_cast<uint8_t>(i));
  // Six bytes 0..5 are pushed and five are consumed, so the read position is 5 with one byte, 5,
  // left, and writing goes on at 6.
  ring.Advance(5);
  // The free room now wraps: 3 bytes behind the write position, then 4 at the start.
  auto piece = ring.FreePiece();
  // FreePiece gives only the run up to the end of the storage, slots 6 and 7, not all seven free
  // slots.
  EXPECT_EQ(piece.second, 2u);
  for (int i = 0; i < 2; ++i) piece.first[i] = static_cast<uint8_t>(6 + i);
  ring.Commit(2);
  piece = ring.FreePiece();
  // Writing has wrapped to slot 0, and the free run now reaches up to the read position at 5.
  EXPECT_EQ(piece.second, 5u);
  for (int i = 0; i < 5; ++i) piece.first[i] = static_cast<uint8_t>(8 + i);
  ring.Commit(5);
  // The write position has caught up with the read position, which Full() tells apart from an
  // empty ring.
  EXPECT_TRUE(ring.Full());
  EXPECT_EQ(ring.Count(), 8u);
  EXPECT_EQ(ring.FreePiece().second, 0u);
  uint8_t out[8];
  ASSERT_EQ(ring.CopyOut(out), 8u);
  // CopyOut starts at the oldest byte: 5, then 6 and 7 from the end of the storage, then 8 to 12
  // from its start.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 5 + i);
  ring.Advance(3);
  EXPECT_FALSE(ring.Full());
  EXPECT_EQ(ring.Count(), 5u);
  // Advancing three drops 5, 6 and 7, so the oldest byte left is 8.
  EXPECT_EQ(ring.Peek(0), 8);
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0u);
}

}  // namespace
