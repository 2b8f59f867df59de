#include "sim/SimResponder.h"

#include "link/WireFrames.h"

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
  r.append(wire::SOH).append(dialect == 0 ? wire::RequestAddress : wire::ReplyAddress);
  r.append(wire::STX).append('P');
  if (dialect != 0) r.append("FF");
  r.append(number).append('=');
  if (dialect == 2) {
    // The fewest digits that hold the value.
    int digits = 1;
    while (digits < 4 && (value >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) r.append(HexDigitChar(value >> (4 * d)));
  } else {
    r.append(HexDigitChar(value >> 4)).append(HexDigitChar(value));
  }
  r.append(wire::ETX);
  r.append(char(XorChecksum(r, 1, r.size() - 1)));
  return r;
}

// Replies end where the program's recogniser is done with them, so that no byte of one
// exchange trails into the next.
QByteArray SimResponder::Acceptance(int dialect) {
  if (dialect == 0) return QByteArray() + wire::RequestAddress + wire::ACK;
  return QByteArray() + wire::SOH + wire::ReplyAddress + wire::STX + '$';
}

QByteArray SimResponder::Refusal(int dialect, int errorNumber) {
  if (dialect == 0) return QByteArray() + wire::RequestAddress + wire::NAK;
  QByteArray r = QByteArray() + wire::SOH + wire::ReplyAddress + wire::STX + '%';
  if (dialect == 1) return r;
  // Four digits, each weighted in decimal by the program.
  const int e = errorNumber < 0 ? 0 : errorNumber % 10000;
  r.append("FF").append(QByteArray::number(e).rightJustified(4, '0')).append(wire::ETX);
  return r;
}

std::optional<QByteArray> SimResponder::respond(const SimRequest& request, QString* note) {
  auto say = [note](const QString& s) {
    if (note) *note = s;
  };
  const int d = behaviour_.dialect;
  if (!request.speaks(d)) {
    say(QStringLiteral("foreign dialect, no answer"));
    return std::nullopt;
  }
  const int number = NumberOf(request.number);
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
    if (request.bytes != lastRefused_) {
      lastRefused_ = request.bytes;
      say(QStringLiteral("first attempt refused"));
      return Refusal(d, 1);
    }
    lastRefused_.clear();
  }
  if (!request.isRead()) {
    held->second = d == 2 ? request.value : uint16_t(request.value & 0xFF);
    say(QStringLiteral("stored %1").arg(held->second));
    return Acceptance(d);
  }
  QByteArray reply = ValueReply(d, request.number, held->second);
  ++valueReplies_;
  if (behaviour_.corruptEvery > 0 && valueReplies_ % behaviour_.corruptEvery == 0) {
    reply[reply.size() - 1] = char(reply.back() ^ 0xFF);
    say(QStringLiteral("value %1, checksum corrupted").arg(held->second));
  } else {
    say(QStringLiteral("value %1").arg(held->second));
  }
  return reply;
}
