#pragma once
#include <cstdint>
#include <string>

#include "serial/Telnet.h"

// The client's side of a Telnet session with the COM port option (RFC 2217), without the
// socket: bytes in, data and answers out. It asks for the option and for binary transfer
// both ways, then sets the server's line to 9600 Bd, 8 data bits, no parity, 1 stop bit, no
// flow control, DTR and RTS on, and checks what the server says it set. ECHO is declined;
// notifications and other subnegotiations are dropped.
namespace rfc2217 {

// Commands of the option, client to server; the server answers with the code + 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kServerOffset = 100;

constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopOne = 1;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlRtsOn = 11;

class ClientSession {
 public:
  enum class Phase { Negotiating, Ready, Failed };

  ClientSession();

  // What opens the session, to be sent once after connecting.
  std::string Start();

  // Bytes received: the data in them is appended to *data, what is to be sent back to
  // *reply (an answer to a negotiation, or the line settings once the option is agreed).
  void Feed(const uint8_t* bytes, size_t n, std::string* data, std::string* reply);

  Phase phase() const { return phase_; }
  // Why the session failed (Phase::Failed), or what it still waits for.
  std::string Reason() const;

  // Data as it goes to the server.
  static std::string Encode(const std::string& data) { return telnet::Escaped(data); }

 private:
  void Take(const telnet::Command& command, std::string* reply);
  void CheckAnswer(uint8_t code, const std::string& value);
  void Fail(const std::string& reason);
  void UpdatePhase();

  telnet::Decoder decoder_;
  telnet::Options options_;
  Phase phase_ = Phase::Negotiating;
  std::string failure_;
  bool settingsSent_ = false;
  // The answers still owed to the line settings, by command code; a set-control answer is
  // checked only for the flow control, the first one sent.
  bool owed_[kSetControl + 1] = {};
};

}  // namespace rfc2217
