/*
 * Builds request frames for three wire dialects and recognises reply frames in a receive buffer. A
 * request is SOH, request address, STX, 'P', the padded number, then either ENQ for a read or '=',
 * hex digits, ETX and an exclusive-or checksum. ClassifyReply judges the bytes since the last
 * request. WholeFrameLength and MayBecomeFrame judge a frame at any offset, so a caller can tell a
 * whole frame from one still arriving or from bytes that fit no form. The checksum and hex helpers
 * serve both directions.
 */
#include "link/WireFrames.h"

namespace {
// The byte at offset i, or -1 when the buffer does not reach it.
int At(const QByteArray& b, int i) { return i >= 0 && i < b.size() ? uint8_t(b[i]) : -1; }

bool Is(const QByteArray& b, int i, char c) { return At(b, i) == uint8_t(c); }

bool HexAt(const QByteArray& b, int i) { return At(b, i) >= 0 && HexDigitValue(char(At(b, i))) >= 0; }

bool HexRun(const QByteArray& b, int first, int n) {
  for (int i = first; i < first + n; ++i)
    if (!HexAt(b, i)) return false;
  return true;
}

ReplyClass ValueClass(int digits) {
  switch (digits) {
    case 1: return ReplyClass::Value1;
    case 2: return ReplyClass::Value2;
    case 3: return ReplyClass::Value3;
    default: return ReplyClass::Value4;
  }
}
}  // namespace

// Frame sizes: dialect 0 read 8 bytes, write 12. Dialect 1 read 10, write 14. Dialect 2 read 10,
// write 16. For example, a dialect-0 read of "12" gives SOH F0 STX P '1' '2' ' ' ENQ.
QByteArray BuildRequest(int kind, bool read, const QByteArray& number, uint16_t value) {
  QByteArray f;
  f.reserve(16);
  f.append(wire::SOH).append(wire::RequestAddress).append(wire::STX).append('P');
  if (kind != 0) f.append("FF");
  f.append(number.left(3));
  while (f.size() < (kind != 0 ? 9 : 7)) f.append(' ');
  if (read) {
    f.append(wire::ENQ);
    return f;
  }
  f.append('=');
  if (kind == 2) {
    // Four digits, most significant first. HexDigitChar keeps only the low four bits of each
    // shift, so 0x1A2F gives "1A2F".
    for (int shift = 12; shift >= 0; shift -= 4) f.append(HexDigitChar(value >> shift));
  } else {
    f.append(HexDigitChar((value & 0xF0) >> 4)).append(HexDigitChar(value & 0x0F));
  }
  f.append(wire::ETX);
  // The checksum runs from the address through ETX and leaves SOH out.
  f.append(char(XorChecksum(f, 1, f.size() - 1)));
  return f;
}

uint8_t XorChecksum(const QByteArray& frame, int first, int last) {
  uint8_t x = 0;
  // A negative first starts at 0, and a last beyond the frame stops at its end, so a range outside
  // the frame gives 0.
  for (int i = first < 0 ? 0 : first; i <= last && i < frame.size(); ++i) x ^= uint8_t(frame[i]);
  return x;
}

char HexDigitChar(int v) { return "0123456789ABCDEF"[v & 0x0F]; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int KindForDesignation(const QString& designation) {
  const QString head = designation.left(4);
  // Only the first four characters are compared; a shorter designation gives 2.
  return head == QLatin1String("QM50") || head == QLatin1String("QM52") ? 1 : 2;
}

Reply ClassifyReply(const QByteArray& buffer, int count, int kind) {
  const QByteArray& b = buffer;
  // Gives the default Reply, Nothing with form None.
  if (count < 0 || count > b.size()) return {};

  const bool framed = Is(b, 0, wire::SOH) && Is(b, 2, wire::STX);

  // Value reply of dialects 1 and 2: the first ETX after the digits fixes their number.
  if (framed && Is(b, 1, wire::ReplyAddress) && Is(b, 3, 'P') && Is(b, 4, 'F') && Is(b, 9, '=')) {
    const Reply nothing{ReplyClass::Nothing, ReplyForm::Value};
    int n = 0;
    // Takes the smallest k whose byte 10+k is ETX. For digits "1A", ETX sits at 12, so n = 2,
    // count must be 14, and the checksum at 13 covers offsets 1..12.
    for (int k = 1; k <= 4 && n == 0; ++k)
      if (Is(b, 10 + k, wire::ETX)) n = k;
    if (n == 0 || count != n + 12) return nothing;
    if (At(b, 11 + n) != XorChecksum(b, 1, 10 + n)) return nothing;
    // A character that is no hex digit has no value: let the time-out repeat the frame.
    if (!HexRun(b, 10, n)) return nothing;
    return {ValueClass(n), ReplyForm::Value};
  }

  // Short value reply of dialect 0; trailing bytes do not matter.
  if (framed && Is(b, 1, wire::RequestAddress) && Is(b, 3, 'P') && Is(b, 7, '=')) {
    const Reply nothing{ReplyClass::Nothing, ReplyForm::ShortValue};
    // Checksum at offset 11 over offsets 1..10.
    if (At(b, 11) != XorChecksum(b, 1, 10)) return nothing;
    if (!HexRun(b, 8, 2)) return nothing;
    return {ReplyClass::ValueShort, ReplyForm::ShortValue};
  }

  if (framed && Is(b, 1, wire::ReplyAddress) && Is(b, 3, '$')) return {ReplyClass::Positive, ReplyForm::Acceptance};

  if (framed && Is(b, 1, wire::ReplyAddress) && Is(b, 3, '%')) {
    // A shorter dialect-2 refusal is not yet whole: its error digits at offsets 6..9 need 11 bytes
    // to be in.
    if (kind == 2 && count < 11) return {ReplyClass::Nothing, ReplyForm::Refusal};
    return {ReplyClass::Negative, ReplyForm::Refusal};
  }

  if (Is(b, 0, wire::RequestAddress) && Is(b, 1, wire::ACK)) return {ReplyClass::Positive, ReplyForm::Ack};
  if (Is(b, 0, wire::RequestAddress) && Is(b, 1, wire::NAK)) return {ReplyClass::Negative, ReplyForm::Nak};
  return {};
}

namespace {
// Acceptances and refusals carry "further bytes"; no control sends more than this.
constexpr int kLongestFramedReply = 32;

// ETX and a right checksum behind the fourth byte of a dialect-1/2 acceptance or refusal.
int FramedReplyLength(const QByteArray& b, int at, int count) {
  // Tries each ETX from offset at+4 on. Its checksum byte must lie within count and within the
  // longest reply. An ETX at at+6 with a right checksum at at+7 gives 8.
  for (int etx = at + 4; etx + 1 < count && etx + 1 < at + kLongestFramedReply; ++etx) {
    if (!Is(b, etx, wire::ETX)) continue;
    if (At(b, etx + 1) == XorChecksum(b, at + 1, etx)) return etx + 2 - at;
  }
  return 0;
}
}  // namespace

int WholeFrameLength(const QByteArray& buffer, int at, int count) {
  const QByteArray& b = buffer;
  if (at < 0 || count > b.size() || at >= count) return 0;
  const bool framed = Is(b, at, wire::SOH) && Is(b, at + 2, wire::STX);
  if (framed && Is(b, at + 1, wire::ReplyAddress) && Is(b, at + 3, 'P')) {
    for (int n = 1; n <= 4; ++n) {
      if (!Is(b, at + 10 + n, wire::ETX)) continue;
      // The first ETX found fixes n, and no later n is tried. The frame then needs n+12 bytes, the
      // 'F', the '=' and hex digits.
      if (count - at < n + 12 || !Is(b, at + 4, 'F') || !Is(b, at + 9, '=') || !HexRun(b, at + 10, n)) return 0;
      return At(b, at + 11 + n) == XorChecksum(b, at + 1, at + 10 + n) ? n + 12 : 0;
    }
    return 0;
  }
  if (framed && Is(b, at + 1, wire::RequestAddress) && Is(b, at + 3, 'P')) {
    if (count - at < 12 || !Is(b, at + 7, '=') || !Is(b, at + 10, wire::ETX) || !HexRun(b, at + 8, 2)) return 0;
    return At(b, at + 11) == XorChecksum(b, at + 1, at + 10) ? 12 : 0;
  }
  if (framed && Is(b, at + 1, wire::ReplyAddress) && (Is(b, at + 3, '$') || Is(b, at + 3, '%')))
    return FramedReplyLength(b, at, count);
  if (count - at >= 2 && Is(b, at, wire::RequestAddress) && (Is(b, at + 1, wire::ACK) || Is(b, at + 1, wire::NAK)))
    return 2;
  return 0;
}

bool MayBecomeFrame(const QByteArray& buffer, int at, int count) {
  const QByteArray& b = buffer;
  const int have = count - at;
  if (at < 0 || count > b.size() || have <= 0) return false;
  if (Is(b, at, wire::RequestAddress)) return have < 2;
  if (!Is(b, at, wire::SOH)) return false;
  if (have < 2) return true;
  const bool reply = Is(b, at + 1, wire::ReplyAddress);
  if (!reply && !Is(b, at + 1, wire::RequestAddress)) return false;
  if (have < 3) return true;
  if (!Is(b, at + 2, wire::STX)) return false;
  if (have < 4) return true;
  if (Is(b, at + 3, 'P')) {
    // A short value reply ends at 12 bytes.
    if (!reply) return have < 12;
    for (int n = 1; n <= 4; ++n)
      if (at + 10 + n < count && Is(b, at + 10 + n, wire::ETX)) return have < n + 12;
    return have < 16;
  }
  if (reply && (Is(b, at + 3, '$') || Is(b, at + 3, '%'))) return have < kLongestFramedReply;
  return false;
}

QByteArray EchoedNumber(const QByteArray& buffer, ReplyForm form) {
  // The dialect-1/2 reply has "FF" before the number, which moves it from offset 4 to 6.
  return buffer.mid(form == ReplyForm::ShortValue ? 4 : 6, 3);
}

int RefusalDialect(int linkKind, bool kindConfirmed, const QString& control) {
  // Dialect 0 stays 0, and a confirmed dialect stays as it is.
  return linkKind != 0 && !kindConfirmed ? KindForDesignation(control) : linkKind;
}

int RefusalCode(const QByteArray& buffer) {
  int code = 0;
  for (int i = 6; i <= 9; ++i) {
    const int c = At(buffer, i);
    const int v = c < 0 ? -1 : HexDigitValue(char(c));
    if (v < 0) return -1;
    // Hex digits are weighted by ten, so 'A' adds ten at its place: "001A" gives 20.
    code = code * 10 + v;
  }
  return code;
}
