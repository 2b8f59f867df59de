// What a device server must not get past the client: a session that is Ready without both
// directions of binary transfer agreed, and a subnegotiation that never ends.
#include <gtest/gtest.h>

#include <string>

#include "serial/Rfc2217.h"
#include "serial/Telnet.h"
#include "support/TestRows.h"

namespace {

using namespace telnet;
using Phase = rfc2217::ClientSession::Phase;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Answer(int code, std::initializer_list<int> value) {
  std::string sub{static_cast<char>(code)};
  for (int v : value) sub.push_back(static_cast<char>(v));
  return Subnegotiation(kComPort, sub);
}

// The server's answers to our line settings: 9600 Bd, 8 bits, no parity, 1 stop bit, no flow control.
const std::string kSettingsTaken = Answer(101, {0, 0, 0x25, 0x80}) + Answer(102, {8}) + Answer(103, {1}) +
                                   Answer(104, {1}) + Answer(105, {1});

struct BinaryRow : NamedRow {
  std::string server;  // what the server says before its answers to our line settings
  Phase phase;
  std::string reason;
};

class BinaryTransfer : public ::testing::TestWithParam<BinaryRow> {};

TEST_P(BinaryTransfer, MustBeAgreedBothWaysBeforeTheLineIsReady) {
  rfc2217::ClientSession session;
  session.Start();
  std::string data, reply;
  for (const std::string& s : {GetParam().server, kSettingsTaken})
    session.Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &data, &reply);
  EXPECT_EQ(session.phase(), GetParam().phase);
  if (GetParam().phase != Phase::Ready) EXPECT_EQ(session.Reason(), GetParam().reason);
}

const BinaryRow kBinaryRows[] = {
    {{"BothWaysAgreed"},
     Negotiation(kDo, kComPort) + Negotiation(kDo, kBinary) + Negotiation(kWill, kBinary),
     Phase::Ready, ""},
    {{"NeverAnswered"}, Negotiation(kDo, kComPort), Phase::Negotiating,
     "no answer to binary transfer"},
    {{"OnlyOurSideAnswered"}, Negotiation(kDo, kComPort) + Negotiation(kDo, kBinary),
     Phase::Negotiating, "no answer to binary transfer"},
    {{"OnlyTheServerSideAnswered"}, Negotiation(kDo, kComPort) + Negotiation(kWill, kBinary),
     Phase::Negotiating, "no answer to binary transfer"},
    {{"ServerWillNotSendBinary"},
     Negotiation(kDo, kComPort) + Negotiation(kDo, kBinary) + Negotiation(kWont, kBinary),
     Phase::Failed, "the device server refuses binary transfer, which the frames need"},
    {{"ServerWillNotTakeBinary"},
     Negotiation(kDo, kComPort) + Negotiation(kDont, kBinary) + Negotiation(kWill, kBinary),
     Phase::Failed, "the device server refuses binary transfer, which the frames need"},
};

INSTANTIATE_TEST_SUITE_P(, BinaryTransfer, ::testing::ValuesIn(kBinaryRows), RowName());

// However long a subnegotiation runs, what is kept of it stays bounded, and the stream goes on
// after it. Fed in pieces, as a socket delivers it.
TEST(TelnetDecoder, KeepsAtMost255BytesOfAnEndlessSubnegotiation) {
  Decoder decoder;
  std::string data;
  std::vector<Command> commands;
  const std::string start = Bytes({kIac, kSb, kComPort});
  decoder.Feed(reinterpret_cast<const uint8_t*>(start.data()), start.size(), &data, &commands);
  const std::string piece(4096, 'x');
  for (int i = 0; i < 256; ++i)  // a megabyte
    decoder.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &data, &commands);
  const std::string end = Bytes({kIac, kSe, 'o', 'k'});
  decoder.Feed(reinterpret_cast<const uint8_t*>(end.data()), end.size(), &data, &commands);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].verb, kSb);
  EXPECT_EQ(commands[0].option, kComPort);
  EXPECT_EQ(commands[0].sub, std::string(255, 'x'));
  EXPECT_EQ(data, "ok");
}

// The same for a subnegotiation of doubled 0xFF bytes, each of which is one byte of it.
TEST(TelnetDecoder, KeepsAtMost255BytesOfAnEndlessRunOfDoubledFf) {
  Decoder decoder;
  std::string data;
  std::vector<Command> commands;
  const std::string start = Bytes({kIac, kSb, kComPort});
  decoder.Feed(reinterpret_cast<const uint8_t*>(start.data()), start.size(), &data, &commands);
  const std::string piece(4096, '\xFF');
  for (int i = 0; i < 256; ++i)
    decoder.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &data, &commands);
  const std::string end = Bytes({kIac, kSe, 'o', 'k'});
  decoder.Feed(reinterpret_cast<const uint8_t*>(end.data()), end.size(), &data, &commands);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].sub, std::string(255, '\xFF'));
  EXPECT_EQ(data, "ok");
}

}  // namespace
