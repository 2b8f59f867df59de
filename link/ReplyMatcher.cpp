#include "link/ReplyMatcher.h"

#include <cmath>

namespace {
bool IsValue(ReplyClass c) {
  return c == ReplyClass::Value1 || c == ReplyClass::Value2 || c == ReplyClass::Value3 ||
         c == ReplyClass::Value4 || c == ReplyClass::ValueShort;
}

bool Dialect0Form(ReplyForm f) { return f == ReplyForm::ShortValue || f == ReplyForm::Ack || f == ReplyForm::Nak; }

// Whether the reply has the form of an answer to `frame`: a value reply only to a read of
// the number it echoes, an acceptance only to a write, a refusal to either; the dialect-0
// forms only to a frame of dialect 0, the others only to the other dialects.
bool Fits(const Reply& reply, const QByteArray& bytes, const FrameOut& frame) {
  if (Dialect0Form(reply.form) != frame.dialect0) return false;
  if (IsValue(reply.cls)) return frame.read && EchoedNumber(bytes, reply.form) == frame.number;
  if (reply.cls == ReplyClass::Positive) return !frame.read;
  return reply.cls == ReplyClass::Negative;
}

// Bytes of a reply taken before its whole frame is in: a value reply is always whole; an
// acceptance is taken on its fourth byte, a refusal on its fourth, in dialect 2 its eleventh.
int HeadLength(const Reply& reply, int count) {
  switch (reply.form) {
    case ReplyForm::Acceptance: return 4;
    case ReplyForm::Refusal: return count >= 11 ? 11 : 4;
    case ReplyForm::ShortValue: return 12;
    case ReplyForm::Value:
      switch (reply.cls) {
        case ReplyClass::Value1: return 13;
        case ReplyClass::Value2: return 14;
        case ReplyClass::Value3: return 15;
        default: return 16;
      }
    default: return 2;
  }
}
}  // namespace

void ReplyMatcher::Reset() {
  state_ = State::Idle;
  reading_ = Reading::AtBoundary;
  buf_.clear();
  pos_ = 0;
  heldBeforeSend_ = 0;
  frame_ = FrameOut();
  sends_.clear();
  answered_ = 0;
  refusalKind_ = 0;
  strays_ = 0;
  owed_.clear();
  tailXor_ = 0;
  tailLength_ = 0;
  tailAfterEtx_ = false;
}

int64_t ReplyMatcher::EarliestAnswer(int64_t sentUs, const FrameOut& frame) const {
  return sentUs + int64_t(std::llround(frame.length * kByteUs));
}

void ReplyMatcher::Advance() {
  for (size_t i = size_t(answered_); i < sends_.size(); ++i) owed_.push_back({frame_, sends_[i]});
  sends_.clear();
  answered_ = 0;
  frame_ = FrameOut();
  if (state_ != State::Idle) state_ = State::Answered;
}

void ReplyMatcher::Sent(const FrameOut& frame, int64_t atUs) {
  Advance();
  frame_ = frame;
  refusalKind_ = frame.refusalKind;
  sends_.clear();
  answered_ = 0;
  Resent(atUs);
}

void ReplyMatcher::Resent(int64_t atUs) {
  sends_.push_back(EarliestAnswer(atUs, frame_));
  state_ = State::Awaiting;
  // What came before this send cannot answer it; stray bytes among it do not hide what
  // comes after.
  heldBeforeSend_ = Held();
  if (heldBeforeSend_ == 0 && reading_ == Reading::AfterStray) reading_ = Reading::AtBoundary;
}

void ReplyMatcher::Take(const QByteArray& bytes, int64_t atUs) {
  nowUs_ = atUs;
  if (state_ == State::Idle) return;
  buf_.append(bytes);
}

void ReplyMatcher::Drop(int n) {
  pos_ += n;
  heldBeforeSend_ = heldBeforeSend_ > n ? heldBeforeSend_ - n : 0;
  if (pos_ >= buf_.size()) {
    buf_.clear();
    pos_ = 0;
  } else if (pos_ >= 512) {
    buf_.remove(0, pos_);
    pos_ = 0;
  }
}

void ReplyMatcher::DropStray() {
  const bool beforeSend = heldBeforeSend_ > 0;
  Drop(1);
  ++strays_;
  reading_ = beforeSend && heldBeforeSend_ == 0 ? Reading::AtBoundary : Reading::AfterStray;
}

// The rest of a frame taken on its head: skipped up to its ETX and a right checksum. A
// reply's first byte where the rest would go means the control sent the head alone.
bool ReplyMatcher::InTailStep() {
  const char* p = buf_.constData() + pos_;
  const int have = Held();
  for (int i = 0; i < have; ++i) {
    const uint8_t b = uint8_t(p[i]);
    if (tailAfterEtx_ && b == tailXor_) {
      Drop(i + 1);
      reading_ = Reading::AtBoundary;
      return true;
    }
    if (b == uint8_t(wire::SOH) || b == uint8_t(wire::RequestAddress)) {
      Drop(i);
      reading_ = Reading::AtBoundary;
      return true;
    }
    tailXor_ ^= b;
    tailAfterEtx_ = b == uint8_t(wire::ETX);
    if (++tailLength_ >= kLongestFramedReply) {
      Drop(i + 1);
      reading_ = Reading::AfterStray;
      return true;
    }
  }
  Drop(have);
  return false;
}

ReplyMatcher::Decision ReplyMatcher::Next() {
  while (true) {
    if (state_ == State::Idle) {
      buf_.clear();
      pos_ = 0;
      heldBeforeSend_ = 0;
      return {};
    }
    const int have = Held();
    if (have == 0) return {};
    if (reading_ == Reading::InTail) {
      if (!InTailStep()) return {};
      continue;
    }
    // A view of the bytes held: nothing is copied to read them.
    const QByteArray view = QByteArray::fromRawData(buf_.constData() + pos_, have);
    const int kind = refusalKind_;
    const int whole = WholeFrameLength(view, 0, have);
    Reply reply;
    if (reading_ == Reading::AtBoundary) {
      reply = ClassifyReply(view, have, kind);
      if (reply.cls == ReplyClass::Nothing && whole > 0) reply = ClassifyReply(view, whole, kind);
    } else if (whole > 2) {
      reply = ClassifyReply(view, whole, kind);
    } else {
      // Four fixed bytes are no accident of the noise; two (F0 06) may be.
      const Reply head = ClassifyReply(view, have, kind);
      if (head.form == ReplyForm::Acceptance || head.form == ReplyForm::Refusal) reply = head;
    }
    if (reply.cls == ReplyClass::Nothing) {
      if (MayBecomeFrame(view, 0, have)) return {};
      DropStray();
      continue;
    }
    const int length = whole > 0 ? whole : HeadLength(reply, have);
    Decision d;
    d.cls = reply.cls;
    d.form = reply.form;
    d.bytes = QByteArray(view.constData(), length);
    Drop(length);
    reading_ = Reading::AtBoundary;
    if (whole == 0 && (reply.form == ReplyForm::Acceptance || reply.form == ReplyForm::Refusal)) {
      reading_ = Reading::InTail;
      tailXor_ = XorChecksum(d.bytes, 1, length - 1);
      tailLength_ = length;
      // A dialect-2 refusal taken on its eleventh byte may end with its ETX there.
      tailAfterEtx_ = d.bytes.back() == wire::ETX;
    }
    d.verdict = Judge(reply, d.bytes, &d.early);
    return d;
  }
}

ReplyMatcher::Verdict ReplyMatcher::Judge(const Reply& reply, const QByteArray& bytes, bool* early) {
  for (auto it = owed_.begin(); it != owed_.end(); ++it) {
    if (!Fits(reply, bytes, it->frame)) continue;
    // Before the owed send could have been answered: a second answer to an earlier one.
    if (nowUs_ < it->earliestUs) return Verdict::Surplus;
    owed_.erase(it);
    return Verdict::Owed;
  }
  // A value reply names its frame: any send of it may be the one it answers. An answer
  // without a number pays the sends in order.
  const size_t send = IsValue(reply.cls) ? 0 : size_t(answered_);
  if (state_ == State::Awaiting && Fits(reply, bytes, frame_)) {
    if (nowUs_ < sends_[send]) {
      *early = true;
      return Verdict::Surplus;
    }
    if (size_t(++answered_) == sends_.size()) state_ = State::Answered;
    return Verdict::Answer;
  }
  return Verdict::Surplus;
}
