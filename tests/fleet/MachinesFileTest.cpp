// The machines file: what a line may be, and the errors that name the line at fault.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fleet/MachinesFile.h"
#include "support/TestSupport.h"

namespace {

// Paths as they are, except COM3 that the table says is /dev/ttyS2; device URLs as the run
// takes them apart, names other than localhost not looked up (no name service is asked).
QStringList TableResolver(const QString& device) {
  // Mapping COM3 here is what makes "b com3" collide with "/dev/ttyS2" in TwoSpellingsOfOnePort,
  // while other paths collide only when spelt identically.
  if (device == "COM3") return {"/dev/ttyS2"};
  if (!device.contains("://")) return {device};
  return ResolveDevice(device, device.contains("localhost"));
}

struct GoodCase {
  const char* name;
  QByteArray text;
  QStringList expected;  // "NAME DEVICE LINE"
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class MachinesFileAccepts : public ::testing::TestWithParam<GoodCase> {};

TEST_P(MachinesFileAccepts, EveryMachineWithItsLine) {
  QList<MachineEntry> machines;
  QString error;
  // On failure the parser's own message is printed, so the refused line is visible.
  ASSERT_TRUE(ParseMachines(GetParam().text, &machines, &error, TableResolver)) << error.toStdString();
  QStringList got;
  // The line number is the physical line in the text, counting blank and comment lines.
  for (const MachineEntry& m : machines) got << QStringLiteral("%1 %2 %3").arg(m.name, m.device).arg(m.line);
  EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MachinesFileAccepts,
    ::testing::Values(
        GoodCase{"EachKindOfDevice",
                 "press-01 COM1\n"
                 "press-02 /dev/serial/by-id/usb-FTDI_A1B2-if00-port0\n"
                 "press-03 rfc2217://10.0.0.5:2217\n"
                 "press-04 socket://hall-b.example:4001\n"
                 "press-05 socket://[::1]:4002\n"
                 "press-06 socket://127.0.0.1:4002\n"
                 "press-07 rfc2217://[fe80::1%lo]:4001\n",
                 {"press-01 COM1 1", "press-02 /dev/serial/by-id/usb-FTDI_A1B2-if00-port0 2",
                  "press-03 rfc2217://10.0.0.5:2217 3", "press-04 socket://hall-b.example:4001 4",
                  "press-05 socket://[::1]:4002 5", "press-06 socket://127.0.0.1:4002 6",
                  "press-07 rfc2217://[fe80::1%lo]:4001 7"}},
        GoodCase{"CommentsBlanksAndTabs",
                 "# hall B, night shift\n\n  press-01\tCOM1   # by the door\n\r\n#press-02 COM2\npress_3.a  com4\r\n",
                 {"press-01 COM1 3", "press_3.a COM4 6"}},
        GoodCase{"NoNewlineAtTheEnd", "m1 /dev/ttyUSB0", {"m1 /dev/ttyUSB0 1"}},
        // What --machine takes, the machines file takes.
        GoodCase{"AnyNameMachineTakes", "Presse-\xc3\x84(2) COM1\n-x COM2\n" + QByteArray(100, 'y') + " COM4\n",
                 {QStringLiteral("Presse-\u00c4(2) COM1 1"), "-x COM2 2", QString(100, 'y') + " COM4 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  QByteArray text;
  QString error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class MachinesFileRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(MachinesFileRefuses, NamingTheLine) {
  QList<MachineEntry> machines;
  QString error;
  // Parsing stops at the first bad line, and the list stays empty rather than holding the machines
  // before it.
  EXPECT_FALSE(ParseMachines(GetParam().text, &machines, &error, TableResolver));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_TRUE(machines.isEmpty());
}

// Names clash regardless of case, as A with a shows. Devices clash after resolution, with the
// first spelling given in parentheses. Scheme case, host case and a trailing "/" do not make a URL
// a different device, and a file holding only comments gives an error with no line number.
INSTANTIATE_TEST_SUITE_P(
    Lines, MachinesFileRefuses,
    ::testing::Values(
        BadCase{"NameWithoutDevice", "a COM1\n\nb\n", "line 3: 1 fields where a line is NAME DEVICE: \"b\""},
        BadCase{"ThreeFields", "a COM1 9600\n", "line 1: 3 fields where a line is NAME DEVICE: \"a COM1 9600\""},
        // The rules of --machine, each named.
        BadCase{"NameWithSlash", "hall/a COM1\n", "line 1: \"hall/a\": a machine name must not contain \"/\""},
        BadCase{"NameStartingWithDot", "a COM2\n.a COM1\n", "line 2: \".a\": a machine name must not begin with \".\""},
        BadCase{"NameWithAControlCharacter", "a\x01" "b COM1\n",
                "line 1: \"a\x01" "b\": a machine name must not contain control characters"},
        BadCase{"NameIsAHistoryWord", "diff COM1\n",
                "line 1: \"diff\": a machine name must not be one of the words diff, show, log, remote, push, pull, approve, drift"},
        BadCase{"NameTooLong", QByteArray(101, 'x') + " COM1\n",
                "line 1: \"" + QString(101, 'x') + "\": a machine name must not be longer than 100 characters"},
        BadCase{"ComZero", "a COM0\n", "line 1: \"COM0\" is no port: COM numbers run from 1 to 50"},
        BadCase{"ComTooHigh", "a COM51\n", "line 1: \"COM51\" is no port: COM numbers run from 1 to 50"},
        BadCase{"RelativePath", "a ttyUSB0\n",
                "line 1: \"ttyUSB0\" is no device: give COMn (1..50), a device path such as /dev/ttyUSB0, "
                "rfc2217://HOST:PORT or socket://HOST:PORT"},
        BadCase{"UnknownScheme", "a telnet://h:23\n",
                "line 1: telnet://h:23: unknown kind of address telnet:// (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        BadCase{"UrlWithoutPort", "a socket://h\n",
                "line 1: socket://h: the port number is missing (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        BadCase{"PortZero", "a rfc2217://h:0\n",
                "line 1: rfc2217://h:0: the port number lies outside 1 to 65535 (rfc2217://HOST:PORT or "
                "socket://HOST:PORT)"},
        BadCase{"NameTwiceInAnotherCase", "a COM1\n# b\nA COM2\n", "line 3: the name A is already the machine's on line 1"},
        BadCase{"TwoMachinesOnOneDevice", "a /dev/ttyUSB0\nb /dev/ttyUSB0\n",
                "line 2: /dev/ttyUSB0 is already the device of a on line 1: two machines on one device"},
        BadCase{"TwoSpellingsOfOnePort", "a /dev/ttyS2\nb com3\n",
                "line 2: COM3 (the same device as /dev/ttyS2) is already the device of a on line 1: two machines on "
                "one device"},
        BadCase{"OneUrlTwice", "a SOCKET://Hall:4001\nb socket://hall:4001/\n",
                "line 2: socket://hall:4001/ (the same device as SOCKET://Hall:4001) is already the device of a on "
                "line 1: two machines on one device"},
        // One device server, however it is spelt: a port serves one client, raw or Telnet.
        BadCase{"ANameAndItsAddress", "a socket://localhost:4001\nb socket://127.0.0.1:4001\n",
                "line 2: socket://127.0.0.1:4001 (the same device as socket://localhost:4001) is already the device "
                "of a on line 1: two machines on one device"},
        BadCase{"AnIpv4AddressInIpv6Form", "a socket://127.0.0.1:4001\nb socket://[::ffff:127.0.0.1]:4001\n",
                "line 2: socket://[::ffff:127.0.0.1]:4001 (the same device as socket://127.0.0.1:4001) is already the "
                "device of a on line 1: two machines on one device"},
        BadCase{"BothSchemesOnOnePort", "a socket://10.0.0.5:4001\nb rfc2217://10.0.0.5:4001\n",
                "line 2: rfc2217://10.0.0.5:4001 (the same device as socket://10.0.0.5:4001) is already the device "
                "of a on line 1: two machines on one device"},
        BadCase{"OneAddressWrittenTwoWays", "a socket://[::1]:4001\nb socket://[0:0::1]:4001\n",
                "line 2: socket://[0:0::1]:4001 (the same device as socket://[::1]:4001) is already the device "
                "of a on line 1: two machines on one device"},
        BadCase{"OnlyComments", "# nothing yet\n\n", "no machine in it (one a line: NAME DEVICE)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The resolver the run uses: COMn as the data root maps it, links followed, so a link and
// its target are one device.
TEST(MachinesFile, ALinkAndItsTargetAreOneDevice) {
  // ParseMachines is called below without a resolver, so the default one applies; dosdevices/com2
  // and by-id-name are both links to target.
  ScopedDataRoot root;
  const QString target = root.path() + "/ttyFAKE0";
  ASSERT_TRUE(PutFile(target, ""));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/dosdevices"));
  ASSERT_TRUE(QFile::link(target, root.path() + "/dosdevices/com2"));
  ASSERT_TRUE(QFile::link(target, root.path() + "/by-id-name"));
  QList<MachineEntry> machines;
  QString error;
  // COM2 resolves through dosdevices/com2 to target, which a already holds.
  EXPECT_FALSE(ParseMachines(("a " + target + "\nb COM2\n").toUtf8(), &machines, &error));
  EXPECT_EQ(error, "line 2: COM2 (the same device as " + target +
                       ") is already the device of a on line 1: two machines on one device");
  EXPECT_FALSE(ParseMachines(("a " + root.path() + "/by-id-name\nb COM2\n").toUtf8(), &machines, &error));
  // Only the prefix is checked: what matters is that the link by-id-name and COM2 still meet at
  // target.
  EXPECT_TRUE(error.startsWith("line 2: COM2 ")) << error.toStdString();
  // No dosdevices/com3 link exists, so COM3 shares nothing with target.
  EXPECT_TRUE(ParseMachines(("a " + target + "\nb COM3\n").toUtf8(), &machines, &error)) << error.toStdString();
}

TEST(MachinesFile, TheFileItselfAndOnlyPicks) {
  ScopedDataRoot root;
  const QString path = root.path() + "/hall.txt";
  QList<MachineEntry> machines;
  QString error;
  EXPECT_FALSE(ReadMachinesFile(path, &machines, &error));
  // Errors from the file are prefixed with its path, and a missing file gives the system's reason.
  EXPECT_EQ(error, path + ": No such file or directory");
  ASSERT_TRUE(PutFile(path, "a /dev/null0\nb /dev/null1\n\nc /dev/null2\nd ttyS0\n"));
  EXPECT_FALSE(ReadMachinesFile(path, &machines, &error));
  EXPECT_TRUE(error.startsWith(path + ": line 5: \"ttyS0\" is no device")) << error.toStdString();
  ASSERT_TRUE(PutFile(path, "a /dev/null0\nb /dev/null1\n\nc /dev/null2\n"));
  ASSERT_TRUE(ReadMachinesFile(path, &machines, &error)) << error.toStdString();

  QList<MachineEntry> picked = machines;
  // "A" picks "a", so --only matches names regardless of case.
  ASSERT_TRUE(PickMachines({"c", "A"}, &picked, &error)) << error.toStdString();
  ASSERT_EQ(picked.size(), 2);
  EXPECT_EQ(picked[0].name, "a");  // file order, not the order asked
  EXPECT_EQ(picked[1].name, "c");
  picked = machines;
  EXPECT_FALSE(PickMachines({"a", "x"}, &picked, &error));
  // Only the unknown names are named, and the list stays as it was, three machines.
  EXPECT_EQ(error, "--only names x, which the machines file does not hold");
  EXPECT_EQ(picked.size(), 3);
}

}  // namespace
