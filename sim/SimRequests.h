#pragma once
#include <QByteArray>
#include <cstdint>

// Cuts the byte stream a simulated control receives into request frames. Bytes that
// cannot begin a frame are skipped up to the next SOH; a frame with a wrong checksum is
// skipped whole; a partial frame that sees no further byte for a while is dropped, as a
// control's receiver would after a pause on the line.

struct SimRequest {
  enum Form { Kind0Read, Kind0Write, Kind12Read, Kind1Write, Kind2Write };
  Form form = Kind0Read;
  QByteArray number;   // the three number bytes as sent
  uint16_t value = 0;  // written value (writes only)
  QByteArray bytes;    // the whole frame

  bool isRead() const { return form == Kind0Read || form == Kind12Read; }
  // Whether a control of this dialect understands the frame.
  bool speaks(int dialect) const;
};

class SimRequestParser {
 public:
  // A partial frame older than this is dropped when the next byte comes.
  static constexpr int kFrameGapMs = 200;

  void feed(const QByteArray& bytes, int64_t nowMs);

  enum Result { None, Frame, Skipped, BadChecksum, Dropped };
  // The next complete frame (Frame, *request set), or bytes thrown away (Skipped,
  // BadChecksum, Dropped: *thrown set), or None when more bytes are needed.
  Result next(SimRequest* request, QByteArray* thrown);

  bool hasPartialFrame() const { return !buffer_.isEmpty(); }
  int64_t lastByteMs() const { return lastByteMs_; }
  // Drops a partial frame that has waited longer than kFrameGapMs; true when it did.
  bool expire(int64_t nowMs, QByteArray* thrown);

 private:
  QByteArray buffer_;
  int64_t lastByteMs_ = 0;
};
