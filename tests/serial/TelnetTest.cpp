// The Telnet stream and the COM port option without a socket: byte streams in, data, commands
// and answers out. The frames are the wire frames' worked examples; those of dialects 1 and 2
// carry 0xFF, which Telnet doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/DeviceUrl.h"
#include "serial/NetworkConnect.h"
#include "serial/Rfc2217.h"
#include "serial/Telnet.h"

namespace {

using namespace telnet;

// Each value is stored as one char with that byte, so 0xFF and 0x01 sit side by side in a
// std::string exactly as they would on the wire.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Renders bytes as upper-case hex pairs separated by spaces, e.g. {0x01, 0xFF} gives "01 FF", so a
// failed comparison prints readable bytes instead of raw control characters.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // The cast to unsigned char keeps 0xFF at 255; shifting a negative char would index outside
    // the sixteen digits.
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A dialect 1/2 control answers 25 for parameter 100; a kind 0 read of 100.
const std::string kValueReply = Bytes({0x01, 0xFF, 0x02, 0x50, 0x46, 0x46, 0x31, 0x30, 0x30, 0x3D, 0x31, 0x39, 0x03, 0xAA});
// The same frame with its one 0xFF doubled, as Telnet must send a data byte equal to IAC.
const std::string kValueReplyOnWire =
    Bytes({0x01, 0xFF, 0xFF, 0x02, 0x50, 0x46, 0x46, 0x31, 0x30, 0x30, 0x3D, 0x31, 0x39, 0x03, 0xAA});
// Holds no 0xFF, so Telnet carries it unchanged in both directions.
const std::string kRead0 = Bytes({0x01, 0xF0, 0x02, 0x50, 0x31, 0x30, 0x30, 0x05});

// stream is what arrives from the socket; data and commands are what the decoder must split it
// into, in order.
struct DecodeCase {
  const char* name;
  std::string stream;
  std::string data;
  std::vector<Command> commands;
};

// A command without an option, such as IAC 241, comes out with option 0. In the last case an IAC
// WILL inside an open subnegotiation ends it, and the bytes 1 and 2 show up neither as data nor as
// a command.
const DecodeCase kDecodeCases[] = {
    {"PlainFrame", kRead0, kRead0, {}},
    {"DoubledIacIsOneDataByte", kValueReplyOnWire, kValueReply, {}},
    {"NegotiationAmidData", "AB" + Negotiation(kWill, kEcho) + "CD", "ABCD", {{kWill, kEcho, {}}}},
    {"SubnegotiationWithDoubledIac",
     "x" + Bytes({kIac, kSb, kComPort, 101, 0, 0, 0xFF, 0xFF, 0x80, kIac, kSe}) + "y", "xy",
     {{kSb, kComPort, Bytes({101, 0, 0, 0xFF, 0x80})}}},
    {"ModemStateNotificationIsTakenOut",
     kValueReplyOnWire.substr(0, 5) + Bytes({kIac, kSb, kComPort, 107, 0x30, kIac, kSe}) + kValueReplyOnWire.substr(5),
     kValueReply, {{kSb, kComPort, Bytes({107, 0x30})}}},
    {"OtherCommandsAreTakenOut", Bytes({'a', kIac, 241, 'b', kIac, 249, 'c'}), "abc", {{241, 0, {}}, {249, 0, {}}}},
    {"UnendedSubnegotiationEndsAtACommand",
     Bytes({kIac, kSb, kComPort, 1, 2, kIac, kWill, kBinary, 'z'}), "z", {{kWill, kBinary, {}}}},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheDataAndCommandsWhereverTheStreamIsCut) {
  const DecodeCase& c = GetParam();
  // Whole, then cut after every byte: the same data and commands.
  for (size_t piece : {c.stream.size(), size_t(1), size_t(2), size_t(3)}) {
    // Labels any failure with the piece size that caused it.
    SCOPED_TRACE(piece);
    // A fresh decoder for each way of cutting, so state left over from one run cannot hide a fault
    // in the next.
    Decoder decoder;
    std::string data;
    std::vector<Command> commands;
    // substr stops at the end of the stream, so the last part may be shorter: an 8-byte stream cut
    // in threes is fed as 3, 3 and 2 bytes.
    for (size_t at = 0; at < c.stream.size(); at += piece) {
      const std::string part = c.stream.substr(at, piece);
      decoder.Feed(reinterpret_cast<const uint8_t*>(part.data()), part.size(), &data, &commands);
    }
    // The data from every Feed call is appended to one string and compared once, after the whole
    // stream has been fed.
    EXPECT_EQ(Hex(data), Hex(c.data));
    EXPECT_EQ(commands, c.commands);
  }
}

// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Streams, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Telnet, EveryFfOfAFrameIsDoubledOnTheWayOut) {
  EXPECT_EQ(Hex(Escaped(kValueReply)), Hex(kValueReplyOnWire));
  EXPECT_EQ(Hex(Escaped(kRead0)), Hex(kRead0));
  // Two 0xFF data bytes become four on the wire.
  EXPECT_EQ(Hex(Escaped(Bytes({0xFF, 0xFF}))), "FF FF FF FF");
  // The subnegotiation is framed as IAC SB option ... IAC SE, with the 0xFF inside the payload
  // doubled but the framing IACs left single.
  EXPECT_EQ(Hex(Subnegotiation(kComPort, Bytes({1, 0, 0, 0xFF, 0x80}))), "FF FA 2C 01 00 00 FF FF 80 FF F0");
}

// Options: we use BINARY ourselves, want the other side to use BINARY and SGA, and nothing
// else. Each row: what the other side says, in order, and what we answer each time.
struct OptionStep {
  // verb and option are what the other side sends; answer is the exact bytes Receive must return,
  // empty when nothing may go back.
  uint8_t verb, option;
  std::string answer;
};
struct OptionCase {
  const char* name;
  std::vector<std::string> asked;  // our requests before the steps: "local", "remote"
  std::vector<OptionStep> steps;
};

const OptionCase kOptionCases[] = {
    {"OfferedEchoIsDeclined", {}, {{kWill, kEcho, Negotiation(kDont, kEcho)}}},
    {"AskedToEchoWeRefuse", {}, {{kDo, kEcho, Negotiation(kWont, kEcho)}}},
    {"AskedNotToEchoIsNothingToAnswer", {}, {{kDont, kEcho, ""}}},
    {"OfferedBinaryIsTakenOnce",
     {},
     {{kWill, kBinary, Negotiation(kDo, kBinary)}, {kWill, kBinary, ""}}},
    {"AnswerToOurRequestIsNotAnsweredAgain", {"remote"}, {{kWill, kBinary, ""}, {kWill, kBinary, ""}}},
    {"RefusalOfOurRequestIsNotAnswered", {"local"}, {{kDont, kBinary, ""}}},
    // A storm of the same offer or request gets one answer, not one each.
    {"OfferedAgainAndAgainIsDeclinedOnce",
     {},
     {{kWill, kEcho, Negotiation(kDont, kEcho)}, {kWill, kEcho, ""}, {kWill, kEcho, ""}}},
    {"AskedAgainAndAgainIsRefusedOnce",
     {},
     {{kDo, kEcho, Negotiation(kWont, kEcho)}, {kDo, kEcho, ""}, {kDont, kEcho, ""}, {kDo, kEcho, ""}}},
    {"SwitchedOffItIsConfirmed",
     {},
     {{kDo, kBinary, Negotiation(kWill, kBinary)}, {kDont, kBinary, Negotiation(kWont, kBinary)}}},
};

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, AnswersWithoutLooping) {
  const OptionCase& c = GetParam();
  // The first list holds options we will use ourselves and the second those we want the other side
  // to use; the cases assume every other option is refused.
  Options options({kBinary}, {kBinary, kSga});
  for (const std::string& side : c.asked) {
    // AskLocal and AskRemote must each return a request to send; the cases then expect the other
    // side's reply to that request to go unanswered.
    const std::string sent = side == "local" ? options.AskLocal(kBinary) : options.AskRemote(kBinary);
    EXPECT_FALSE(sent.empty());
  }
  // Numbers the steps so SCOPED_TRACE names the step that failed.
  int n = 0;
  for (const OptionStep& s : c.steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(Hex(options.Receive(s.verb, s.option)), Hex(s.answer));
  }
}

INSTANTIATE_TEST_SUITE_P(Negotiations, OptionsTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the COM port option ----

std::string Answer(int code, std::initializer_list<int> value) {
  // Builds a COM port subnegotiation of a command code followed by value bytes; Answer(102, {8})
  // gives FF FA 2C 66 08 FF F0. The server answers our codes 1 to 5 with the same codes plus 100.
  std::string sub{static_cast<char>(code)};
  for (int v : value) sub.push_back(static_cast<char>(v));
  return Subnegotiation(kComPort, sub);
}

// What ser2net says at once on a telnet(rfc2217) port: WILL SGA, DO SGA, WILL ECHO, DONT ECHO,
// DO BINARY, WILL BINARY, DO COM-PORT-OPTION.
const std::string kSer2netGreeting =
    Bytes({0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x01, 0xFF, 0xFE, 0x01, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00,
           0xFF, 0xFD, 0x2C});
// The speed is four big-endian bytes, 0x00002580 = 9600; the 1 for parity and flow control means
// none, as the failing cases show with 3 for even parity and 3 for hardware flow control.
const std::string kAnswersAsSet = Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {8}) + Answer(103, {1}) +
                                  Answer(104, {1}) + Answer(105, {1});

// server is fed first and answers second, the same split the session sees when it sends its
// settings only after the option is agreed.
struct SessionCase {
  const char* name;
  // What the server says before it has our settings, and after (the answers to them).
  std::string server;
  std::string answers;
  rfc2217::ClientSession::Phase phase;
  std::string reason;  // of a failed session
  // Defaults to empty, so a case expects no data unless it names some.
  std::string data = {};
};

using Phase = rfc2217::ClientSession::Phase;

// In SpeedNotTaken the bytes 00 01 C2 00 make 0x1C200 = 115200, which the reason quotes against
// the 9600 asked for.
const SessionCase kSessionCases[] = {
    {"Ser2netTakesTheSettings", kSer2netGreeting, kAnswersAsSet, Phase::Ready, ""},
    {"NotificationsAndLateDataAreDropped",
     kSer2netGreeting + Answer(107, {0x30}),
     Answer(106, {0}) + kAnswersAsSet + Answer(107, {0x10}) + kValueReplyOnWire,
     Phase::Ready, "", kValueReply},
    {"StillWaitingForTheSettings", kSer2netGreeting, Answer(101, {0, 0, 0x25, 0x80}), Phase::Negotiating, ""},
    {"OptionRefused", Negotiation(kDont, kComPort), "", Phase::Failed,
     "the device server does not take the COM port option (RFC 2217); for a raw TCP port use a socket:// address"},
    {"SpeedNotTaken", kSer2netGreeting, Answer(101, {0, 1, 0xC2, 0x00}), Phase::Failed,
     "the device server set the line to 115200 Bd instead of 9600 Bd"},
    {"SevenDataBits", kSer2netGreeting, Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {7}), Phase::Failed,
     "the device server set 7 data bits instead of 8"},
    {"EvenParity", kSer2netGreeting, Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {8}) + Answer(103, {3}),
     Phase::Failed, "the device server set parity even instead of none"},
    {"TwoStopBits",
     kSer2netGreeting, Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {8}) + Answer(103, {1}) + Answer(104, {2}),
     Phase::Failed, "the device server set 2 stop bits instead of 1"},
    {"HardwareFlowControl",
     kSer2netGreeting,
     Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {8}) + Answer(103, {1}) + Answer(104, {1}) + Answer(105, {3}),
     Phase::Failed, "the device server set flow control hardware (RTS/CTS) instead of none"},
    {"BinaryRefused", Negotiation(kDo, kComPort) + Negotiation(kDont, kBinary), "", Phase::Failed,
     "the device server refuses binary transfer, which the frames need"},
};

class SessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionTest, ChecksWhatTheServerSet) {
  const SessionCase& c = GetParam();
  rfc2217::ClientSession session;
  // Start offers the COM port option and binary transfer of our own (WILL 2C, WILL 00) and asks
  // for binary transfer from the server (DO 00).
  EXPECT_EQ(Hex(session.Start()), "FF FB 2C FF FB 00 FF FD 00");
  std::string data, reply;
  for (const std::string& piece : {c.server, c.answers})
    session.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &data, &reply);
  EXPECT_EQ(session.phase(), c.phase);
  // The reason is checked only for a failed session; a session still negotiating or ready may have
  // any reason.
  if (c.phase == Phase::Failed) {
    EXPECT_EQ(session.Reason(), c.reason);
  }
  // Data is checked in every case, so data fed in the answers must reach the caller with its
  // doubled 0xFF undone.
  EXPECT_EQ(Hex(data), Hex(c.data));
}

INSTANTIATE_TEST_SUITE_P(Servers, SessionTest, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rfc2217Session, AnswersSer2netAndSetsTheLineOnceTheOptionIsAgreed) {
  rfc2217::ClientSession session;
  session.Start();
  std::string data, reply;
  // This greeting already holds DO COM-PORT, so the reply to it also carries our line settings.
  session.Feed(reinterpret_cast<const uint8_t*>(kSer2netGreeting.data()), kSer2netGreeting.size(), &data, &reply);
  // SGA both ways taken, ECHO declined, BINARY and the option already asked for by us; then
  // 9600 Bd, 8 bits, no parity, 1 stop bit, no flow control, DTR on, RTS on.
  EXPECT_EQ(Hex(reply), Hex(Negotiation(kDo, kSga) + Negotiation(kWill, kSga) + Negotiation(kDont, kEcho) +
                            Answer(1, {0, 0, 0x25, 0x80}) + Answer(2, {8}) + Answer(3, {1}) + Answer(4, {1}) +
                            Answer(5, {1}) + Answer(5, {8}) + Answer(5, {11})));
  // Cleared so the second Feed's reply is checked on its own.
  reply.clear();
  session.Feed(reinterpret_cast<const uint8_t*>(kAnswersAsSet.data()), kAnswersAsSet.size(), &data, &reply);
  EXPECT_EQ(session.phase(), Phase::Ready);
  // Once the server has confirmed every setting, nothing more goes back.
  EXPECT_EQ(reply, "");
  // Data goes out with its 0xFF doubled.
  EXPECT_EQ(Hex(rfc2217::ClientSession::Encode(kValueReply)), Hex(kValueReplyOnWire));
}

// ---- device addresses ----

struct UrlCase {
  // host is given without the IPv6 brackets; port is checked only for addresses that parse.
  const char* name;
  std::string text;
  bool ok;
  netdev::Scheme scheme;
  std::string host;
  int port;
  std::string why;  // the reason, after "<text>: "
};

// Appended to every error message, after the reason.
const char* const kForms = " (rfc2217://HOST:PORT or socket://HOST:PORT)";

// Scheme letters may be capitals and one trailing slash after the port is allowed, but anything
// else after the colon is taken as the port text, as "23/x" shows.
const UrlCase kUrlCases[] = {
    {"Rfc2217Ipv4", "rfc2217://10.1.2.3:4001", true, netdev::Scheme::Rfc2217, "10.1.2.3", 4001, ""},
    {"SocketHostName", "socket://plc-7.hall2:4002", true, netdev::Scheme::Socket, "plc-7.hall2", 4002, ""},
    {"Ipv6InBrackets", "rfc2217://[::1]:4001", true, netdev::Scheme::Rfc2217, "::1", 4001, ""},
    {"SchemeInCapitals", "RFC2217://host:1/", true, netdev::Scheme::Rfc2217, "host", 1, ""},
    {"NoPort", "socket://10.1.2.3", false, {}, "", 0, "the port number is missing"},
    {"PortTooBig", "socket://h:65536", false, {}, "", 0, "the port number lies outside 1 to 65535"},
    {"PortZero", "socket://h:0", false, {}, "", 0, "the port number lies outside 1 to 65535"},
    {"PortNotANumber", "socket://h:telnet", false, {}, "", 0, "\"telnet\" is no port number"},
    {"NoHost", "rfc2217://:4001", false, {}, "", 0, "the host is missing"},
    {"Ipv6WithoutBrackets", "rfc2217://::1:4001", false, {}, "", 0,
     "an IPv6 address goes in brackets, as in [::1]:4001"},
    {"UnclosedBracket", "rfc2217://[::1:4001", false, {}, "", 0, "the ] after the IPv6 address is missing"},
    {"OtherScheme", "telnet://h:23", false, {}, "", 0, "unknown kind of address telnet://"},
    {"PathAfterPort", "socket://h:23/x", false, {}, "", 0, "\"23/x\" is no port number"},
    {"Ipv6WithItsZone", "rfc2217://[fe80::1%eth0]:4001", true, netdev::Scheme::Rfc2217, "fe80::1%eth0", 4001, ""},
    {"Ipv6WithAnEmptyZone", "rfc2217://[fe80::1%]:4001", false, {}, "", 0, "[fe80::1%] is no IPv6 address"},
    {"Ipv6WithAZoneOfOddSigns", "rfc2217://[fe80::1%e/0]:4001", false, {}, "", 0, "[fe80::1%e/0] is no IPv6 address"},
};

class UrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTest, ReadsTheAddressOrSaysWhatIsWrong) {
  const UrlCase& c = GetParam();
  // Every text here is taken for an address, even those that fail to parse, unlike the device
  // paths tested at the end.
  EXPECT_TRUE(netdev::LooksLikeUrl(c.text));
  netdev::DeviceUrl url;
  std::string why;
  // On a mismatch the message shows the parser's explanation.
  ASSERT_EQ(netdev::ParseDeviceUrl(c.text, &url, &why), c.ok) << why;
  if (!c.ok) {
    // The full message is the text, ": ", the reason and the list of accepted forms.
    EXPECT_EQ(why, c.text + ": " + c.why + kForms);
    return;
  }
  EXPECT_EQ(url.scheme, c.scheme);
  EXPECT_EQ(url.host, c.host);
  EXPECT_EQ(url.port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Addresses, UrlTest, ::testing::ValuesIn(kUrlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a server said before it closed, as a message quotes it: its words only.
TEST(DeviceServerWords, AreQuotedWithoutTelnetCommandsOrFrameBytes) {
  // Each row pairs what the server sent with what gets quoted; with two lines of words, the quoted
  // text is the last line, and a frame with no words quotes as empty.
  const std::pair<std::string, std::string> rows[] = {
      {"Port already in use\r\n", "Port already in use"},
      // ser2net's greeting on a Telnet port ends with DO COM-PORT, whose option byte is a ','.
      {Negotiation(kWill, kSga) + Negotiation(kDo, kComPort) + "Port already in use\r\n", "Port already in use"},
      {Subnegotiation(kComPort, "\x6b\x30") + "busy\r\nPort already in use", "Port already in use"},
      {"\x01\xff\x02P", ""},
  };
  // The input is printed in hex on failure, since it holds Telnet and frame bytes.
  for (const auto& [said, quoted] : rows) EXPECT_EQ(netdev::QuotedText(said), quoted) << Hex(said);
}

TEST(DeviceUrl, DevicePathsAreNoAddresses) {
  // Unix device paths, Windows port and drive names, and a path starting with two slashes all lack
  // a scheme.
  for (const char* path : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_x-if00-port0", "com1", "C:\\x", "//host/x"})
    EXPECT_FALSE(netdev::LooksLikeUrl(path)) << path;
}

}  // namespace
