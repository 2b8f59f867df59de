#pragma once
#include <QByteArray>
#include <cstdint>
#include <deque>
#include <vector>

#include "link/WireFrames.h"

// One request frame as far as its answers go: what a reply must be to answer it, and how
// long the frame takes on the line.
struct FrameOut {
  QByteArray number;      // the three number bytes it carries
  bool read = false;
  bool dialect0 = false;  // the dialect-0 reply forms answer it, the others do not
  int refusalKind = 0;    // the dialect a refusal is read in (dialect 2: at least 11 bytes)
  int length = 0;         // bytes on the line
};

// Reads the bytes from the control and decides, reply by reply, what each one is: the answer
// to the frame in hand, an answer still owed by an earlier frame (used up, not taken), or a
// surplus answer that nothing owes. Every send of a frame owes one answer; answers are paid
// in the order of the sends. An answer that carries no parameter number (acknowledgement,
// acceptance, refusal) can only be told by this order and by time: it cannot answer a send
// before the frame could have reached the control at 9600 Bd.
//
// Two small state machines: what the frame in hand is owed (Idle, Awaiting, Answered), and
// where the reader stands in the byte stream (AtBoundary, AfterStray, InTail). Bytes that
// can begin no reply are stray and dropped; behind stray bytes only a whole frame with its
// checksum, or the four bytes that begin an acceptance or refusal, count (a control may
// close those without a checksum). An acceptance or refusal is taken on its first bytes;
// the rest of it, up to its ETX and a right checksum, is skipped when it comes.
class ReplyMatcher {
 public:
  enum class State { Idle, Awaiting, Answered };
  enum class Reading { AtBoundary, AfterStray, InTail };
  enum class Verdict { None, Answer, Owed, Surplus };
  struct Decision {
    Verdict verdict = Verdict::None;
    ReplyClass cls = ReplyClass::Nothing;
    ReplyForm form = ReplyForm::None;
    QByteArray bytes;  // the reply from its first byte (a taken head: the head)
    // Surplus: it would have answered the frame in hand, but came before that frame could
    // have crossed the line.
    bool early = false;
  };

  // One byte of 8N1 at 9600 Bd, in microseconds (ten bit times).
  static constexpr double kByteUs = 10.0 * 1e6 / 9600.0;
  // Acceptances and refusals carry further bytes; no control sends more than this.
  static constexpr int kLongestFramedReply = 32;

  // Nothing held, nothing owed, no frame in hand: bytes are dropped until the next send.
  void Reset();
  // A new frame went out at `atUs`; the sends of the one before that have no answer yet are
  // owed by it from now on.
  void Sent(const FrameOut& frame, int64_t atUs);
  // A new frame is being made: the sends of the one in hand that have no answer yet are
  // owed from now on, and no frame is in hand until the next Sent.
  void Advance();
  // The frame in hand went out once more.
  void Resent(int64_t atUs);
  // Bytes that arrived at `atUs`, in order.
  void Take(const QByteArray& bytes, int64_t atUs);
  // The next decision on the bytes held; Verdict::None when they hold none (yet).
  Decision Next();

  // Answers owed by frames before the one in hand.
  int Owed() const { return int(owed_.size()); }
  // They are taken as lost: an answer coming for them later is judged as any other.
  void ForgetOwed() { owed_.clear(); }
  // Bytes dropped as stray since the last call (none while idle).
  int TakeStrays() {
    const int n = strays_;
    strays_ = 0;
    return n;
  }
  State state() const { return state_; }
  Reading reading() const { return reading_; }
  int Held() const { return int(buf_.size() - pos_); }

 private:
  struct OwedSend {
    FrameOut frame;
    int64_t earliestUs;
  };
  int64_t EarliestAnswer(int64_t sentUs, const FrameOut& frame) const;
  Verdict Judge(const Reply& reply, const QByteArray& bytes, bool* early);
  void Drop(int n);
  void DropStray();
  bool InTailStep();  // false: wait for more bytes

  State state_ = State::Idle;
  Reading reading_ = Reading::AtBoundary;
  QByteArray buf_;
  int pos_ = 0;              // first byte not yet read
  int heldBeforeSend_ = 0;   // bytes at the front that came before the last send
  int64_t nowUs_ = 0;        // when the last bytes came
  FrameOut frame_;
  std::vector<int64_t> sends_;  // earliest answer time of each send of the frame in hand
  int answered_ = 0;
  int refusalKind_ = 0;  // of the link: a refusal nothing owes is read in it too
  int strays_ = 0;
  std::deque<OwedSend> owed_;
  uint8_t tailXor_ = 0;      // of a taken head and its rest so far, from the address on
  int tailLength_ = 0;       // bytes of that frame so far
  bool tailAfterEtx_ = false;  // its last byte was an ETX: a right checksum ends it
};
