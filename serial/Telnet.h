#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The Telnet stream (RFC 854, 855): data with every 0xFF byte doubled, commands after an
// IAC byte, option negotiation, subnegotiation. A device server on RFC 2217 speaks it; our
// frames carry 0xFF, so every data byte passes through the rules here.
namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;    // RFC 856
constexpr uint8_t kEcho = 1;      // RFC 857
constexpr uint8_t kSga = 3;       // RFC 858, suppress go-ahead
constexpr uint8_t kComPort = 44;  // RFC 2217

// What the stream held besides data: a negotiation (verb WILL, WONT, DO, DONT and its
// option), a subnegotiation (verb SB, its option and its bytes with IAC undoubled), or any
// other command (verb NOP, GA, ..., no option).
struct Command {
  uint8_t verb = 0;
  uint8_t option = 0;
  std::string sub;
  bool operator==(const Command& o) const { return verb == o.verb && option == o.option && sub == o.sub; }
};

// Takes a stream apart into data and commands, however it is cut into pieces.
class Decoder {
 public:
  void Feed(const uint8_t* bytes, size_t n, std::string* data, std::vector<Command>* commands);

  // A subnegotiation longer than this is cut; the rest of it is read and dropped.
  static constexpr size_t kMaxSub = 256;

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  State state_ = State::Data;
  uint8_t verb_ = 0;
  std::string sub_;  // option byte first
};

// Data as it goes on the stream: each 0xFF doubled.
std::string Escaped(const std::string& data);
std::string Negotiation(uint8_t verb, uint8_t option);
// IAC SB option bytes IAC SE, with 0xFF in the bytes doubled.
std::string Subnegotiation(uint8_t option, const std::string& bytes);

// The state of each option on both sides, and the answers the rules ask for: an option we
// do not want is refused (once), one we want is agreed to, and nothing is answered that
// would only repeat the state in force (so two parties never loop).
class Options {
 public:
  // local: options we are willing to use ourselves (asked with DO); remote: options we want
  // the other party to use (offered with WILL).
  Options(std::set<uint8_t> local, std::set<uint8_t> remote);

  // Asks for `option` on our side (WILL) or the other's (DO); the bytes to send.
  std::string AskLocal(uint8_t option);
  std::string AskRemote(uint8_t option);

  // A negotiation received; the bytes of the answer (often none).
  std::string Receive(uint8_t verb, uint8_t option);

  bool LocalOn(uint8_t option) const { return Side(local_, option).on; }
  bool RemoteOn(uint8_t option) const { return Side(remote_, option).on; }
  // The other party has said yes or no to our side of `option` (DO/DONT), or to its own
  // (WILL/WONT), since we asked or it offered.
  bool LocalSettled(uint8_t option) const { return Side(local_, option).settled; }
  bool RemoteSettled(uint8_t option) const { return Side(remote_, option).settled; }

 private:
  struct State {
    bool on = false;
    bool asked = false;    // a request of ours waits for its answer
    bool settled = false;
    bool refused = false;  // an offer or request of it was refused
  };
  static State Side(const std::vector<State>& side, uint8_t option) { return side[option]; }
  std::string Answer(std::vector<State>& side, const std::set<uint8_t>& wanted, uint8_t option,
                     bool yes, uint8_t agree, uint8_t refuse);

  std::set<uint8_t> wantedLocal_, wantedRemote_;
  std::vector<State> local_, remote_;
};

}  // namespace telnet
