/*
 * respond() first asks answer() for a reply. answer() checks, in order: dialect, stop, silence,
 * refusal lists, memory, refused first attempt, then the write or the read. respond() then adds
 * stray bytes, queues a repeat, or holds the reply back for takeLateReplies(). memory_, late_,
 * lateSpent_, stopped_, lastRefused_ and valueReplies_ all persist between requests, so each
 * answer can depend on earlier ones.
 */
#include "sim/SimResponder.h"

#include "sim/SimWire.h"

namespace {
// Closes a framed reply: ETX and the checksum of every byte after SOH.
QByteArray Closed(QByteArray r) {
  r.append(simwire::kEtx);
  // The checksum includes the ETX just appended, which matches the parser checking up to etxAt.
  r.append(char(simwire::Checksum(r, 1, int(r.size()) - 1)));
  return r;
}
}  // namespace

int NumberOf(const QByteArray& number) {
  if (number.size() != 3) return -1;
  int n = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<uint16_t> SimResponder::value(const QByteArray& number) const {
  const auto it = memory_.find(number);
  if (it == memory_.end()) return std::nullopt;
  return it->second;
}

QByteArray SimResponder::ValueReply(int dialect, const QByteArray& number, uint16_t value) {
  QByteArray r;
  // Dialect 0 answers with the request address F0; dialects 1 and 2 use the reply address FF.
  r.append(simwire::kSoh).append(dialect == 0 ? simwire::kRequestAddress : simwire::kReplyAddress);
  r.append(simwire::kStx).append('P');
  if (dialect != 0) r.append("FF");
  r.append(number).append('=');
  if (dialect == 2) {
    // The fewest digits that hold the value.
    int digits = 1;
    while (digits < 4 && (value >> (4 * digits)) != 0) ++digits;
    // For example, 0x1A3 gives "1A3" and 0 gives "0".
    for (int d = digits - 1; d >= 0; --d) r.append(simwire::Hex(value >> (4 * d)));
  } else {
    // Only the low byte is sent as two digits, so 0x1A3 goes out as "A3".
    r.append(simwire::Hex(value >> 4)).append(simwire::Hex(value));
  }
  return Closed(r);
}

// A control sends whole frames; the recogniser of the program needs only their start.
QByteArray SimResponder::Acceptance(int dialect, const QByteArray& number) {
  // In dialect 0 the acceptance is just F0 and ACK, with no frame.
  if (dialect == 0) return QByteArray() + simwire::kRequestAddress + simwire::kAck;
  return Closed(QByteArray() + simwire::kSoh + simwire::kReplyAddress + simwire::kStx + '$' + "FF" + number);
}

QByteArray SimResponder::Refusal(int dialect, int errorNumber) {
  if (dialect == 0) return QByteArray() + simwire::kRequestAddress + simwire::kNak;
  // Four digits, each weighted in decimal by the program.
  const int e = errorNumber < 0 ? 0 : errorNumber % 10000;
  return Closed(QByteArray() + simwire::kSoh + simwire::kReplyAddress + simwire::kStx + '%' + "FF" +
                QByteArray::number(e).rightJustified(4, '0'));
}

QByteArray SimResponder::PlainAcceptance() {
  return QByteArray() + simwire::kSoh + simwire::kReplyAddress + simwire::kStx + '$' + simwire::kEtx + ' ';
}

QByteArray SimResponder::StrayBytes() { return QByteArray("\x7A\x3F\x20", 3); }

void SimResponder::setBehaviour(const SimBehaviour& b) {
  // The noise generator is reseeded only when the seed changes, so a behaviour change with the
  // same seed continues the same noise.
  if (b.noiseSeed != behaviour_.noiseSeed) noise_ = SimNoise(b.noiseSeed);
  behaviour_ = b;
}

std::optional<QByteArray> SimResponder::respond(const SimRequest& request, QString* note) {
  std::optional<QByteArray> reply = answer(request, note);
  // Stray bytes are added before the reply is copied, so repeated and held-back copies carry them
  // too.
  if (reply && behaviour_.strayBefore.count(NumberOf(request.number))) {
    reply->prepend(StrayBytes());
    if (note) *note += QStringLiteral(", stray bytes in front");
  }
  const auto again = behaviour_.twiceNumbers.find(NumberOf(request.number));
  if (reply && again != behaviour_.twiceNumbers.end()) {
    late_.push_back({*reply, again->second, true});
    if (note) *note += QStringLiteral(", again %1 ms later").arg(again->second);
  }
  const auto late = behaviour_.lateNumbers.find(NumberOf(request.number));
  // insert() succeeds only the first time, so later requests for the number are answered at once.
  // A request that got no reply spends nothing.
  if (reply && late != behaviour_.lateNumbers.end() && lateSpent_.insert(late->first).second) {
    late_.push_back({*reply, late->second});
    if (note) *note += QStringLiteral(", held back %1 ms").arg(late->second);
    reply.reset();
  }
  return reply;
}

std::vector<SimLateReply> SimResponder::takeLateReplies() {
  std::vector<SimLateReply> out;
  // The swap leaves late_ empty for the next requests.
  out.swap(late_);
  return out;
}

QByteArray SimResponder::noiseBurst() { return behaviour_.noise ? noise_.burst() : QByteArray(); }

std::optional<QByteArray> SimResponder::answer(const SimRequest& request, QString* note) {
  auto say = [note](const QString& s) {
    if (note) *note = s;
  };
  const int d = behaviour_.dialect;
  if (!request.speaks(d)) {
    say(QStringLiteral("foreign dialect, no answer"));
    return std::nullopt;
  }
  const int number = NumberOf(request.number);
  // stopped_ latches. After the stopFrom number is seen, every request is refused before silence
  // or memory are consulted.
  if (behaviour_.stopFrom >= 0 && (stopped_ || number == behaviour_.stopFrom)) {
    stopped_ = true;
    say(QStringLiteral("stopped, error %1").arg(behaviour_.stopError));
    return Refusal(d, behaviour_.stopError);
  }
  if (behaviour_.silent || (number >= 0 && behaviour_.silentNumbers.count(number))) {
    say(QStringLiteral("silent"));
    return std::nullopt;
  }
  if (number >= 0) {
    const auto refused = behaviour_.refuseNumbers.find(number);
    if (refused != behaviour_.refuseNumbers.end()) {
      say(QStringLiteral("refused, error %1").arg(refused->second));
      return Refusal(d, refused->second);
    }
  }
  const auto held = memory_.find(request.number);
  if (held == memory_.end()) {
    say(QStringLiteral("number not held"));
    return Refusal(d, 1);
  }
  if (behaviour_.refuseFirstAttempt) {
    // The whole frame is compared. An identical repeat is accepted and forgets the frame; any
    // other frame is refused and becomes the remembered one.
    if (request.bytes != lastRefused_) {
      lastRefused_ = request.bytes;
      say(QStringLiteral("first attempt refused"));
      return Refusal(d, 1);
    }
    lastRefused_.clear();
  }
  if (!request.isRead()) {
    if (behaviour_.ignoreWrites.count(number)) {
      say(QStringLiteral("accepted, %1 kept").arg(held->second));
    } else {
      held->second = d == 2 ? request.value : uint16_t(request.value & 0xFF);
      say(QStringLiteral("stored %1").arg(held->second));
    }
    return d != 0 && behaviour_.plainAcceptance ? PlainAcceptance() : Acceptance(d, request.number);
  }
  QByteArray reply = ValueReply(d, request.number, held->second);
  ++valueReplies_;
  // Only value replies are counted: with corruptEvery 3, the 3rd, 6th and so on are corrupted.
  // Flipping every bit always breaks the checksum.
  if (behaviour_.corruptEvery > 0 && valueReplies_ % behaviour_.corruptEvery == 0) {
    reply[reply.size() - 1] = char(reply.back() ^ 0xFF);
    say(QStringLiteral("value %1, checksum corrupted").arg(held->second));
  } else {
    say(QStringLiteral("value %1").arg(held->second));
  }
  if (behaviour_.twice) {
    // The doubling happens after any corruption, so both copies carry the same checksum.
    reply += reply;
    if (note) *note += QStringLiteral(", twice");
  }
  return reply;
}
