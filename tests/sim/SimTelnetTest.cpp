// The simulated device server's Telnet side as byte streams: what it says first, what it
// answers to a client's negotiation and line settings, its data both ways. The bytes are
// written out from RFC 854, 855 and 2217, not made with the program's client.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "sim/SimTelnet.h"
#include "support/TestRows.h"

namespace {

std::string Bytes(const char* hex) {
  const QByteArray b = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
  return b.toStdString();
}
std::string Hex(const std::string& bytes) {
  return QByteArray::fromStdString(bytes).toHex(' ').toUpper().toStdString();
}

TEST(SimTelnet, GreetsWithDoComPortWillBinaryDoBinaryWillSga) {
  simtelnet::ServerSession s;
  EXPECT_EQ(Hex(s.Greeting()), "FF FD 2C FF FB 00 FF FD 00 FF FB 03");
}

struct StreamRow : NamedRow {
  std::vector<const char*> pieces;  // the client's bytes, in the pieces they come in
  const char* data;                 // hex, what goes to the line
  const char* reply;                // hex, what the server answers
};

class SimTelnetStream : public testing::TestWithParam<StreamRow> {};

TEST_P(SimTelnetStream, GivesTheLineItsDataAndTheClientItsAnswers) {
  simtelnet::ServerSession s;
  s.Greeting();
  std::string data, reply;
  for (const char* piece : GetParam().pieces) {
    const std::string b = Bytes(piece);
    s.Feed(b.data(), b.size(), &data, &reply);
  }
  EXPECT_EQ(Hex(data), Hex(Bytes(GetParam().data)));
  EXPECT_EQ(Hex(reply), Hex(Bytes(GetParam().reply)));
}

INSTANTIATE_TEST_SUITE_P(
    , SimTelnetStream,
    testing::Values(
        // The program's opening (WILL COM-PORT, WILL BINARY, DO BINARY): each answers a request
        // of the server's, so nothing is said back.
        StreamRow{{"AnswersToTheGreetingAreNotAnswered"}, {"FF FB 2C FF FB 00 FF FD 00"}, "", ""},
        StreamRow{{"SgaOfferedByTheClientIsRefused"}, {"FF FB 03"}, "", "FF FE 03"},
        StreamRow{{"EchoAskedOfTheServerIsRefused"}, {"FF FD 01"}, "", "FF FC 01"},
        StreamRow{{"BinaryTurnedOffAndOnAgain"}, {"FF FB 00 FF FC 00 FF FB 00"}, "", "FF FE 00 FF FD 00"},
        StreamRow{{"ARefusalOfSomethingOffIsNotAnswered"}, {"FF FE 01 FF FC 05"}, "", ""},
        // A frame of dialect 2 with FF bytes: doubled on the wire, single on the line.
        StreamRow{{"DoubledFfIsOneDataByte"}, {"01 FF FF 02 50 FF FF 46 46"}, "01 FF 02 50 FF 46 46", ""},
        StreamRow{{"DoubledFfCutBetweenPieces"}, {"01 FF", "FF 02"}, "01 FF 02", ""},
        // 9600 Bd asked for, then 8 data bits, no parity (1), one stop bit (1), no flow control (1).
        StreamRow{{"LineSettingsAreConfirmedAsAsked"},
                  {"FF FA 2C 01 00 00 25 80 FF F0 FF FA 2C 02 08 FF F0 FF FA 2C 03 01 FF F0",
                   "FF FA 2C 04 01 FF F0 FF FA 2C 05 01 FF F0"},
                  "",
                  "FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 01 FF F0 "
                  "FF FA 2C 68 01 FF F0 FF FA 2C 69 01 FF F0"},
        StreamRow{{"QueriesAreAnsweredWith9600Bd8N1"},
                  {"FF FA 2C 01 00 00 00 00 FF F0 FF FA 2C 02 00 FF F0 FF FA 2C 04 00 FF F0"},
                  "",
                  "FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 68 01 FF F0"},
        StreamRow{{"ASettingCutAcrossPieces"}, {"FF FA 2C", "02 08 FF", "F0 41"}, "41", "FF FA 2C 66 08 FF F0"},
        StreamRow{{"ADoubledFfInASettingIsOneByte"}, {"FF FA 2C 01 00 00 FF FF FF F0"}, "",
                  "FF FA 2C 65 00 00 FF FF FF F0"},
        StreamRow{{"TheClientsOwnAnswersAreNotAnswered"}, {"FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 00 41 FF F0"}, "",
                  ""},
        StreamRow{{"ACommandEndsAnUnendedSubnegotiation"}, {"FF FA 2C 02 08 FF FB 03 42"}, "42", "FF FE 03"},
        StreamRow{{"NopAndGoAheadAreNoData"}, {"41 FF F1 FF F9 42"}, "41 42", ""}),
    RowName());

TEST(SimTelnet, AnEndlessSubnegotiationIsReadAndDropped) {
  simtelnet::ServerSession s;
  std::string data, reply;
  const std::string start = Bytes("FF FA 2C 02");
  s.Feed(start.data(), start.size(), &data, &reply);
  const std::string piece(4096, '\x08');
  for (int i = 0; i < 256; ++i) s.Feed(piece.data(), piece.size(), &data, &reply);
  const std::string end = Bytes("FF F0 41");
  s.Feed(end.data(), end.size(), &data, &reply);
  EXPECT_EQ(Hex(reply), "");
  EXPECT_EQ(Hex(data), "41");
}

TEST(SimTelnet, DataToTheClientHasEachFfDoubled) {
  EXPECT_EQ(Hex(simtelnet::Escape(Bytes("01 FF 02 50 FF"))), "01 FF FF 02 50 FF FF");
  EXPECT_EQ(Hex(simtelnet::Escape(Bytes("41 42"))), "41 42");
}

}  // namespace
