/*
 * Takes a Telnet byte stream apart and builds the bytes that go out on it. Decoder is a five-state
 * machine whose state and partial subnegotiation live on between Feed calls, so a command cut
 * across two reads still comes out whole. Escaped, Negotiation and Subnegotiation build outgoing
 * data and commands. Options keeps one State per option for each side; Receive picks the side, the
 * wanted set and the pair of reply verbs, and Answer decides what to send back. AskLocal and
 * AskRemote mark a request as asked, so that the yes or no that settles it gets no reply of its
 * own.
 */
#include "serial/Telnet.h"

namespace telnet {

// Appends to data and commands without clearing them, so a caller may gather several Feed calls
// into one result.
void Decoder::Feed(const uint8_t* bytes, size_t n, std::string* data, std::vector<Command>* commands) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case State::Data:
        if (b == kIac)
          state_ = State::Iac;
        else
          data->push_back(static_cast<char>(b));
        break;
      case State::Iac:
        // IAC IAC is one literal 0xFF data byte, not a command.
        if (b == kIac) {
          data->push_back(static_cast<char>(kIac));
          state_ = State::Data;
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::Sub;
        } else {
          // NOP, GA and any other single command carry option 0 and no bytes.
          commands->push_back({b, 0, {}});
          state_ = State::Data;
        }
        break;
      case State::Option:
        // The byte after the verb is taken as the option whatever its value, 255 included.
        commands->push_back({verb_, b, {}});
        state_ = State::Data;
        break;
      case State::Sub:
        // Bytes past kMaxSub are still read, only not kept, so the closing IAC SE is still found.
        // For example, 300 bytes keep the first 256.
        if (b == kIac)
          state_ = State::SubIac;
        else if (sub_.size() < kMaxSub)
          sub_.push_back(static_cast<char>(b));
        break;
      case State::SubIac:
        if (b == kIac) {
          if (sub_.size() < kMaxSub) sub_.push_back(static_cast<char>(kIac));
          state_ = State::Sub;
        } else if (b == kSe) {
          // An empty IAC SB IAC SE has no option byte and gives no command. Otherwise IAC SB 44 1
          // IAC SE gives {kSb, 44, "\x01"}.
          if (!sub_.empty())
            commands->push_back({kSb, static_cast<uint8_t>(sub_[0]), sub_.substr(1)});
          state_ = State::Data;
        } else {
          // A command inside an unended subnegotiation ends it (RFC 855 leaves this open):
          // what came so far is dropped and the command is read as one.
          state_ = State::Iac;
          // Makes the loop read this byte again in the Iac state. At i == 0 the unsigned value
          // wraps, and the loop's ++i brings it back to 0.
          --i;
        }
        break;
    }
  }
}

std::string Escaped(const std::string& data) {
  std::string out;
  // The extra 4 bytes are room for a few doubled bytes; more than that just grows the string.
  out.reserve(data.size() + 4);
  for (char c : data) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
  }
  return out;
}

std::string Negotiation(uint8_t verb, uint8_t option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

std::string Subnegotiation(uint8_t option, const std::string& bytes) {
  std::string out{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(option)};
  out += Escaped(bytes);
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(kSe));
  return out;
}

// Both vectors have 256 entries, so any uint8_t option indexes them directly.
Options::Options(std::set<uint8_t> local, std::set<uint8_t> remote)
    : wantedLocal_(std::move(local)), wantedRemote_(std::move(remote)), local_(256), remote_(256) {}

std::string Options::AskLocal(uint8_t option) {
  State& s = local_[option];
  // Nothing is sent while the option is on or a request waits. settled stays false until the other
  // party answers.
  if (s.on || s.asked) return {};
  s.asked = true;
  s.settled = false;
  return Negotiation(kWill, option);
}

std::string Options::AskRemote(uint8_t option) {
  State& s = remote_[option];
  if (s.on || s.asked) return {};
  s.asked = true;
  s.settled = false;
  return Negotiation(kDo, option);
}

// WILL and WONT are about the other party's side, so they are answered with DO or DONT. DO and
// DONT are about ours and are answered with WILL or WONT. Any other verb gets no answer.
std::string Options::Receive(uint8_t verb, uint8_t option) {
  switch (verb) {
    case kWill: return Answer(remote_, wantedRemote_, option, true, kDo, kDont);
    case kWont: return Answer(remote_, wantedRemote_, option, false, kDo, kDont);
    case kDo: return Answer(local_, wantedLocal_, option, true, kWill, kWont);
    case kDont: return Answer(local_, wantedLocal_, option, false, kWill, kWont);
    default: return {};
  }
}

std::string Options::Answer(std::vector<State>& side, const std::set<uint8_t>& wanted, uint8_t option,
                            bool yes, uint8_t agree, uint8_t refuse) {
  State& s = side[option];
  s.settled = true;
  // Read before clearing it. A yes or no that answers our own request needs no reply, while an
  // unasked one is an offer and gets one. For example, after AskRemote(3) a WILL 3 just turns 3
  // on, but an unasked WILL 3 for a wanted option returns DO 3.
  const bool asked = s.asked;
  s.asked = false;
  if (yes) {
    if (!wanted.count(option)) {
      // Refused once: a party that asks again and again is not answered again.
      if (s.refused) return {};
      // Nothing shown resets refused, so every later yes for this option goes unanswered.
      s.refused = true;
      return Negotiation(refuse, option);
    }
    // Already on means the yes is a repeat; answering it would start two parties echoing each
    // other.
    if (s.on) return {};
    s.on = true;
    return asked ? std::string() : Negotiation(agree, option);
  }
  if (!s.on) return {};  // already off: an answer to our request, or a repeat
  s.on = false;
  // An unasked switch-off is confirmed with the refusing verb: DONT answered by WONT, WONT by
  // DONT.
  return asked ? std::string() : Negotiation(refuse, option);
}

}  // namespace telnet
