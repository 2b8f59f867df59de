#include "sim/SimTelnet.h"

namespace simtelnet {

namespace {

bool WeDo(uint8_t option) { return option == kBinary || option == kSga; }
bool TheyShould(uint8_t option) { return option == kBinary || option == kComPort; }

std::string Three(uint8_t verb, uint8_t option) {
  return std::string{char(kIac), char(verb), char(option)};
}

// RFC 2217: client codes 1 (set baud rate) to 12 (purge data); the server answers with the
// code + 100.
constexpr uint8_t kSetBaud = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kLastClientCode = 12;
constexpr uint8_t kAnswerOffset = 100;

}  // namespace

std::string Escape(const std::string& data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    if (uint8_t(c) == kIac) out += c;
  }
  return out;
}

std::string ServerSession::Greeting() {
  theirs_[kComPort].asked = theirs_[kBinary].asked = true;
  ours_[kBinary].asked = ours_[kSga].asked = true;
  return Three(kDo, kComPort) + Three(kWill, kBinary) + Three(kDo, kBinary) + Three(kWill, kSga);
}

// Each side of an option is on or off; a request is answered only when it changes the state
// and was not itself the answer to ours, so that the two ends never echo each other.
void ServerSession::Negotiate(uint8_t verb, uint8_t option, std::string* reply) {
  const bool about_ours = verb == kDo || verb == kDont;
  const bool wants_on = verb == kDo || verb == kWill;
  Side& side = about_ours ? ours_[option] : theirs_[option];
  const bool acceptable = about_ours ? WeDo(option) : TheyShould(option);
  const bool asked = side.asked;
  side.asked = false;
  if (wants_on) {
    if (side.on) return;
    if (acceptable) {
      side.on = true;
      if (!asked) *reply += Three(about_ours ? kWill : kDo, option);
    } else {
      *reply += Three(about_ours ? kWont : kDont, option);
    }
    return;
  }
  if (!side.on) return;  // already off: nothing to say
  side.on = false;
  if (!asked) *reply += Three(about_ours ? kWont : kDont, option);
}

void ServerSession::Subnegotiation(std::string* reply) {
  if (sub_.size() < 2 || uint8_t(sub_[0]) != kComPort) return;
  const uint8_t code = uint8_t(sub_[1]);
  if (code == 0 || code > kLastClientCode) return;  // a signature or the client's answers
  std::string value = sub_.substr(2);
  if (code == kSetBaud && value == std::string(4, '\0')) value = std::string("\x00\x00\x25\x80", 4);
  if (code >= kSetDataSize && code <= kSetStopSize && value == std::string(1, '\0'))
    value = std::string(1, char(code == kSetDataSize ? 8 : 1));
  *reply += std::string{char(kIac), char(kSb), char(kComPort), char(code + kAnswerOffset)} + Escape(value) +
            std::string{char(kIac), char(kSe)};
}

void ServerSession::Feed(const char* bytes, size_t n, std::string* data, std::string* reply) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    switch (in_) {
      case In::Data:
        if (b == kIac)
          in_ = In::Command;
        else
          *data += char(b);
        break;
      case In::Command:
        in_ = In::Data;
        if (b == kIac) {
          *data += char(b);
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          in_ = In::Option;
        } else if (b == kSb) {
          sub_.clear();
          subCut_ = false;
          in_ = In::Sub;
        }  // NOP, GA, break and the like: nothing for a serial line
        break;
      case In::Option:
        Negotiate(verb_, b, reply);
        in_ = In::Data;
        break;
      case In::Sub:
      case In::SubIac:
        if (in_ == In::Sub && b == kIac) {
          in_ = In::SubIac;
          break;
        }
        if (in_ == In::SubIac && b == kSe) {
          if (!subCut_) Subnegotiation(reply);
          in_ = In::Data;
          break;
        }
        if (in_ == In::SubIac && b != kIac) {
          // A command inside an unended subnegotiation: the subnegotiation is dropped.
          in_ = In::Command;
          --i;
          break;
        }
        in_ = In::Sub;
        if (sub_.size() < kLongestSub)
          sub_ += char(b);
        else
          subCut_ = true;
        break;
    }
  }
}

}  // namespace simtelnet
