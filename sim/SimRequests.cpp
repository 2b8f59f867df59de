/*
 * The parser keeps one growing buffer. feed() appends the bytes and stamps their time. next() is
 * called until it returns None, and each call consumes exactly one frame or one run of thrown
 * bytes from the front. expire() is polled separately and throws out a stale partial frame.
 */
#include "sim/SimRequests.h"

#include "sim/SimWire.h"

bool SimRequest::speaks(int dialect) const {
  switch (form) {
    case Kind0Read:
    case Kind0Write: return dialect == 0;
    case Kind12Read: return dialect == 1 || dialect == 2;
    case Kind1Write: return dialect == 1;
    case Kind2Write: return dialect == 2;
  }
  return false;
}

void SimRequestParser::feed(const QByteArray& bytes, int64_t nowMs) {
  if (bytes.isEmpty()) return;
  buffer_.append(bytes);
  lastByteMs_ = nowMs;
}

bool SimRequestParser::expire(int64_t nowMs, QByteArray* thrown) {
  // Only a non-empty feed() moves lastByteMs_, so the gap is always measured from the last byte
  // that actually came.
  if (buffer_.isEmpty() || nowMs - lastByteMs_ < kFrameGapMs) return false;
  *thrown = buffer_;
  buffer_.clear();
  return true;
}

namespace {
enum Scan { NeedMore, Bad, Complete };
}  // namespace

SimRequestParser::Result SimRequestParser::next(SimRequest* request, QByteArray* thrown) {
  const QByteArray& b = buffer_;
  if (b.isEmpty()) return None;
  auto skip = [&](int n) {
    *thrown = buffer_.left(n);
    buffer_.remove(0, n);
    return Skipped;
  };
  // Everything before the next SOH goes at once; with no SOH at all, the whole buffer goes.
  if (b[0] != simwire::kSoh) {
    const int soh = b.indexOf(simwire::kSoh);
    return skip(soh < 0 ? b.size() : soh);
  }
  const char head[] = {simwire::kSoh, simwire::kRequestAddress, simwire::kStx, 'P'};
  for (int i = 1; i < 4; ++i) {
    if (i >= b.size()) return None;
    // A wrong header byte skips only the SOH, so a later SOH inside the same bytes can still begin
    // a frame.
    if (b[i] != head[i]) return skip(1);
  }
  if (b.size() < 6) return None;
  // "FF" after 'P' marks the framed form, and the number starts two bytes later. For example, 01
  // F0 02 'P' 'F' 'F' '1' '0' '0' 05 gives opAt 9 and a ten-byte read frame.
  const bool framed = b[4] == 'F' && b[5] == 'F';
  const int numAt = framed ? 6 : 4;
  const int opAt = numAt + 3;
  if (b.size() <= opAt) return None;

  SimRequest r;
  r.number = b.mid(numAt, 3);
  if (b[opAt] == simwire::kEnq) {
    r.form = framed ? SimRequest::Kind12Read : SimRequest::Kind0Read;
    r.bytes = b.left(opAt + 1);
  } else if (b[opAt] == '=') {
    int digits = 0;
    while (true) {
      const int at = opAt + 1 + digits;
      if (at >= b.size()) return None;
      if (b[at] == simwire::kEtx) break;
      if (simwire::HexValue(b[at]) < 0 || digits == 4) return skip(1);
      ++digits;
    }
    // Unframed writes carry exactly two digits; framed writes carry two or four.
    if (digits != 2 && !(framed && digits == 4)) return skip(1);
    const int etxAt = opAt + 1 + digits;
    if (b.size() <= etxAt + 1) return None;
    r.bytes = b.left(etxAt + 2);
    // The checksum runs from the byte after SOH through ETX.
    if (uint8_t(b[etxAt + 1]) != simwire::Checksum(b, 1, etxAt)) {
      *thrown = r.bytes;
      buffer_.remove(0, r.bytes.size());
      return BadChecksum;
    }
    uint16_t v = 0;
    for (int i = 0; i < digits; ++i) v = uint16_t(v * 16 + simwire::HexValue(b[opAt + 1 + i]));
    r.value = v;
    r.form = !framed ? SimRequest::Kind0Write : digits == 2 ? SimRequest::Kind1Write : SimRequest::Kind2Write;
  } else {
    return skip(1);
  }
  buffer_.remove(0, r.bytes.size());
  *request = r;
  return Frame;
}
