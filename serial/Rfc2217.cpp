/*
 * Drives the client's side of the COM port negotiation. Start asks for the option and for binary
 * transfer. Feed decodes received bytes, hands each command to Take and, once the server takes the
 * option, sends the line settings a single time and marks an answer owed for each setting command.
 * CheckAnswer compares each answer with what was asked, and Fail keeps the first mismatch.
 * UpdatePhase moves to Ready only when no answer is owed and both binary directions are settled;
 * Reason tells why the session failed or what it still waits for.
 */
#include "serial/Rfc2217.h"

namespace rfc2217 {
namespace {

using telnet::kBinary;
using telnet::kComPort;
using telnet::kSga;

// The one speed sent and the one an answer must carry; the failure text in CheckAnswer spells out
// 9600, so both change together.
constexpr uint32_t kBaud = 9600;

// A two-byte payload, command code then value: Byte(kSetDataSize, 8) gives the bytes 2, 8.
std::string Byte(uint8_t code, uint8_t value) {
  return std::string{static_cast<char>(code), static_cast<char>(value)};
}

// Code, then the speed as four bytes, most significant first: 9600 is 0x2580, so the payload is 1,
// 0x00, 0x00, 0x25, 0x80.
std::string Baud(uint32_t baud) {
  std::string s{static_cast<char>(kSetBaudRate)};
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((baud >> shift) & 0xFF));
  return s;
}

// Used only for failure text; a value outside the switch shows its number, e.g. 9 gives "code 9".
std::string ParityName(uint8_t v) {
  switch (v) {
    case 1: return "none";
    case 2: return "odd";
    case 3: return "even";
    case 4: return "mark";
    case 5: return "space";
  }
  return "code " + std::to_string(v);
}

std::string StopName(uint8_t v) {
  switch (v) {
    case 1: return "1";
    case 2: return "2";
    case 3: return "1.5";
  }
  return "code " + std::to_string(v);
}

std::string FlowName(uint8_t v) {
  switch (v) {
    case 1: return "none";
    case 2: return "XON/XOFF";
    case 3: return "hardware (RTS/CTS)";
    case 17: return "DCD";
    case 19: return "DSR";
  }
  return "code " + std::to_string(v);
}

}  // namespace

ClientSession::ClientSession() : options_({kBinary, kSga, kComPort}, {kBinary, kSga}) {}

std::string ClientSession::Start() {
  return options_.AskLocal(kComPort) + options_.AskLocal(kBinary) + options_.AskRemote(kBinary);
}

// Commands are handled in the order they arrived, so the answers in *reply keep that order.
void ClientSession::Feed(const uint8_t* bytes, size_t n, std::string* data, std::string* reply) {
  std::vector<telnet::Command> commands;
  decoder_.Feed(bytes, n, data, &commands);
  for (const telnet::Command& c : commands) Take(c, reply);
  UpdatePhase();
  // Sent only once, only while still negotiating and only after the COM port option is on locally.
  if (phase_ == Phase::Negotiating && !settingsSent_ && options_.LocalOn(kComPort)) {
    // Recommended order of RFC 2217: speed, data size, parity, stop size.
    *reply += telnet::Subnegotiation(kComPort, Baud(kBaud)) +
              telnet::Subnegotiation(kComPort, Byte(kSetDataSize, 8)) +
              telnet::Subnegotiation(kComPort, Byte(kSetParity, kParityNone)) +
              telnet::Subnegotiation(kComPort, Byte(kSetStopSize, kStopOne)) +
              telnet::Subnegotiation(kComPort, Byte(kSetControl, kControlNoFlow)) +
              telnet::Subnegotiation(kComPort, Byte(kSetControl, kControlDtrOn)) +
              telnet::Subnegotiation(kComPort, Byte(kSetControl, kControlRtsOn));
    // Codes 1 through 5 are owed. Set-control is sent three times but has one flag, so only its
    // first answer (flow control) is checked; the DTR and RTS answers find the flag cleared and
    // are ignored.
    for (uint8_t code = kSetBaudRate; code <= kSetControl; ++code) owed_[code] = true;
    settingsSent_ = true;
  }
}

void ClientSession::Take(const telnet::Command& c, std::string* reply) {
  if (c.verb == telnet::kSb) {
    // Notifications of line and modem state, signatures, flow control requests and the
    // answers to DTR and RTS go nowhere.
    if (c.option == kComPort && !c.sub.empty()) {
      const uint8_t code = static_cast<uint8_t>(c.sub[0]);
      // Server codes are the client code + 100, so 101..105 map to 1..5. Codes of 100 or less are
      // dropped here, and those above 105 are dropped by CheckAnswer.
      if (code > kServerOffset) CheckAnswer(static_cast<uint8_t>(code - kServerOffset), c.sub.substr(1));
    }
    return;
  }
  *reply += options_.Receive(c.verb, c.option);
  // The options' answer is appended before this check, so negotiations are still answered after a
  // failure.
  if (phase_ == Phase::Failed) return;
  // DONT answers our WILL; a server's WONT speaks only of its own side.
  if (c.option == kComPort && c.verb == telnet::kDont)
    Fail("the device server does not take the COM port option (RFC 2217); for a raw TCP port use a socket:// address");
  if (c.option == kBinary && (c.verb == telnet::kDont || c.verb == telnet::kWont))
    Fail("the device server refuses binary transfer, which the frames need");
}

void ClientSession::CheckAnswer(uint8_t code, const std::string& value) {
  // The flag is cleared before checking, so a second answer to the same command is ignored.
  if (code > kSetControl || !owed_[code] || phase_ == Phase::Failed) return;
  owed_[code] = false;
  // An empty value reads as 0, which matches none of the expected values and so fails.
  const uint8_t first = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
  switch (code) {
    case kSetBaudRate: {
      if (value.size() < 4) return Fail("the device server's answer to the speed is cut short");
      uint32_t baud = 0;
      // The first four bytes are rebuilt big-endian; any bytes after them are ignored.
      for (int i = 0; i < 4; ++i) baud = (baud << 8) | static_cast<uint8_t>(value[i]);
      if (baud != kBaud)
        Fail("the device server set the line to " + std::to_string(baud) + " Bd instead of 9600 Bd");
      return;
    }
    case kSetDataSize:
      if (first != 8) Fail("the device server set " + std::to_string(first) + " data bits instead of 8");
      return;
    case kSetParity:
      if (first != kParityNone) Fail("the device server set parity " + ParityName(first) + " instead of none");
      return;
    case kSetStopSize:
      if (first != kStopOne) Fail("the device server set " + StopName(first) + " stop bits instead of 1");
      return;
    case kSetControl:
      if (first != kControlNoFlow) Fail("the device server set flow control " + FlowName(first) + " instead of none");
      return;
  }
}

// The first reason is kept; later failures do not replace it.
void ClientSession::Fail(const std::string& reason) {
  if (phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  failure_ = reason;
}

void ClientSession::UpdatePhase() {
  // Returns at once until the settings are out, so the Feed that sends them cannot reach Ready on
  // owed_ still being all false.
  if (phase_ != Phase::Negotiating || !settingsSent_) return;
  for (bool owed : owed_)
    if (owed) return;
  // Both directions of binary transfer answered; a refusal has failed the session already.
  if (!options_.LocalSettled(kBinary) || !options_.RemoteSettled(kBinary)) return;
  phase_ = Phase::Ready;
}

// The causes are checked in order: a failure, then the unanswered COM port option, then owed
// setting answers, and finally binary transfer.
std::string ClientSession::Reason() const {
  if (phase_ == Phase::Failed) return failure_;
  if (!options_.LocalSettled(kComPort))
    return "no answer to the COM port option (RFC 2217); for a raw TCP port use a socket:// address";
  if (settingsSent_) {
    for (bool owed : owed_)
      if (owed) return "no answer to the line settings";
  }
  return "no answer to binary transfer";
}

}  // namespace rfc2217
