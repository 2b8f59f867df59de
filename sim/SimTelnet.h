#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The simulated device server's own Telnet (RFC 854, 855, 856, 858) and COM port option
// (RFC 2217), server side, written from the RFCs without the program's client code, so that a
// mistake there is not made the same way here and hidden by every test that goes through
// this control (as SimWire is for the frames).
namespace simtelnet {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kDont = 0xFE;
constexpr uint8_t kDo = 0xFD;
constexpr uint8_t kWont = 0xFC;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kSb = 0xFA;
constexpr uint8_t kSe = 0xF0;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kSga = 3;
constexpr uint8_t kComPort = 44;

// Data on its way to the client: each 0xFF doubled.
std::string Escape(const std::string& data);

// One client's session: it asks the client for BINARY both ways and for the COM port option
// and offers suppress-go-ahead; it refuses every other option; every line setting the client
// asks for is taken as asked and confirmed (a query, value 0, is answered with 9600 Bd 8N1).
class ServerSession {
 public:
  // What the server says first.
  std::string Greeting();
  // Bytes from the client, however cut: its data (IAC IAC undoubled) to `data`, what the
  // server answers to `reply`.
  void Feed(const char* bytes, size_t n, std::string* data, std::string* reply);

  // A subnegotiation longer than this is cut; the rest of it is read and dropped.
  static constexpr size_t kLongestSub = 64;

 private:
  enum class In { Data, Command, Option, Sub, SubIac };
  struct Side {
    bool on = false;
    bool asked = false;
  };
  void Negotiate(uint8_t verb, uint8_t option, std::string* reply);
  void Subnegotiation(std::string* reply);

  In in_ = In::Data;
  uint8_t verb_ = 0;
  std::string sub_;     // the option byte first
  bool subCut_ = false;
  Side ours_[256];      // what the server does (WILL / WONT)
  Side theirs_[256];    // what the client does (DO / DONT)
};

}  // namespace simtelnet
