// The reply matcher as a table of byte streams: frames sent and bytes received at given
// times in, decisions out.
#include <gtest/gtest.h>

#include <vector>

#include "link/ReplyMatcher.h"
#include "sim/SimResponder.h"
#include "support/LinkTestUtil.h"

namespace {

using Verdict = ReplyMatcher::Verdict;

// A frame of dialect `kind` for `num`, read or written, as the engine describes it.
FrameOut Frame(int kind, const char* num, bool read) {
  // Describes the frame the way the engine would. The length comes from a real request built with
  // the placeholder value 25, and the table's timings rest on that length.
  FrameOut f;
  f.number = num;
  f.read = read;
  f.dialect0 = kind == 0;
  f.refusalKind = kind;
  f.length = int(BuildRequest(kind, read, num, 25).size());
  return f;
}
FrameOut W(int kind, const char* num) { return Frame(kind, num, false); }
FrameOut R(int kind, const char* num) { return Frame(kind, num, true); }

// One scripted step. atUs is read only for Send, Resend and Bytes; frame is read only for Send,
// and bytes only for Bytes.
struct Event {
  enum Kind { Send, Resend, Advance, Forget, Reset, Bytes } kind;
  int64_t atUs = 0;
  FrameOut frame;
  QByteArray bytes;
};
Event Send(const FrameOut& f, int64_t us) { return {Event::Send, us, f, {}}; }
Event Resend(int64_t us) { return {Event::Resend, us, {}, {}}; }
Event Advance() { return {Event::Advance, 0, {}, {}}; }
Event Forget() { return {Event::Forget, 0, {}, {}}; }
Event Reset() { return {Event::Reset, 0, {}, {}}; }
Event Bytes(const QByteArray& b, int64_t us) { return {Event::Bytes, us, {}, b}; }
// Hex-text overload, so that table rows can spell short replies such as "F0 06" inline.
Event Bytes(const char* hex, int64_t us) { return Bytes(Hex(hex), us); }

// A decision reduced to the two parts the table checks. PrintTo below makes a failing vector print
// readably.
struct Outcome {
  Verdict verdict;
  ReplyClass cls;
  bool operator==(const Outcome& o) const { return verdict == o.verdict && cls == o.cls; }
};
void PrintTo(const Outcome& o, std::ostream* os) { *os << "{verdict " << int(o.verdict) << ", class " << int(o.cls) << "}"; }

// Shorthands for the expected decisions in the table rows.
Outcome Answer(ReplyClass c) { return {Verdict::Answer, c}; }
Outcome Owed(ReplyClass c) { return {Verdict::Owed, c}; }
Outcome Surplus(ReplyClass c) { return {Verdict::Surplus, c}; }
constexpr ReplyClass kPos = ReplyClass::Positive;
constexpr ReplyClass kNeg = ReplyClass::Negative;

// Dialect-2 replies built by the simulator: acceptances of 100 and 101 and a refusal with error 3.
// The table therefore uses the same bytes the simulated control sends.
const QByteArray kAccept100 = SimResponder::Acceptance(2, "100");
const QByteArray kAccept101 = SimResponder::Acceptance(2, "101");
const QByteArray kRefuse3 = SimResponder::Refusal(2, 3);

struct MatcherCase {
  const char* name;
  std::vector<Event> events;
  std::vector<Outcome> decisions;
  // Most cases end with their last frame answered. Cases that leave the matcher waiting, or reset
  // it, name their state.
  ReplyMatcher::State stateAfter = ReplyMatcher::State::Answered;
};

// Times in microseconds: a dialect-0 write (12 bytes) takes 12.5 ms on the line, a dialect-2
// write (16 bytes) 16.7 ms, a dialect-2 read (10 bytes) 10.4 ms.
std::vector<MatcherCase> Cases() {
  // A dialect-0 write needs 12.5 ms at the quoted rates. So after a send at 0, an F0 06 at 13000
  // us answers it, and one at 5000 us is surplus. After a second send at 13000, its answer can
  // come from 25500 us, so 20000 is surplus and 26000 is taken. A repeat at 500000 can be answered
  // from 512500 us: an F0 06 at 510000 still answers the first send, and one at 515000 is owed to
  // the repeat.
  return {
      {"an acknowledgement after its frame crossed the line answers it",
       {Send(W(0, "100"), 0), Bytes("F0 06", 13000)}, {Answer(kPos)}},
      {"an acknowledgement before its frame could cross the line is surplus",
       {Send(W(0, "100"), 0), Bytes("F0 06", 5000)}, {Surplus(kPos)}, ReplyMatcher::State::Awaiting},
      {"an acknowledgement twice back to back: the second is surplus",
       {Send(W(0, "100"), 0), Bytes("F0 06 F0 06", 13000)}, {Answer(kPos), Surplus(kPos)}},
      {"a doubled acknowledgement sooner than the next frame crosses the line is surplus",
       {Send(W(0, "100"), 0), Bytes("F0 06", 13000), Send(W(0, "101"), 13000), Bytes("F0 06", 20000),
        Bytes("F0 15", 27000)},
       {Answer(kPos), Surplus(kPos), Answer(kNeg)}},
      {"a doubled acknowledgement after the next frame could cross is taken (no number tells it)",
       {Send(W(0, "100"), 0), Bytes("F0 06", 13000), Send(W(0, "101"), 13000), Bytes("F0 06", 26000)},
       {Answer(kPos), Answer(kPos)}},
      {"after a time-out and a repeat the second answer is owed, not taken by the next frame",
       {Send(W(0, "100"), 0), Resend(500000), Bytes("F0 06", 510000), Advance(), Bytes("F0 06", 515000),
        Send(W(0, "101"), 515000), Bytes("F0 06", 530000)},
       {Answer(kPos), Owed(kPos), Answer(kPos)}},
      {"an owed answer sooner than its repeat could be answered is a second answer to the first send",
       {Send(W(0, "100"), 0), Resend(500000), Bytes("F0 06", 505000), Advance(), Bytes("F0 06", 506000)},
       {Answer(kPos), Surplus(kPos)}},
      {"an owed answer is used up as it comes; one more is surplus",
       {Send(W(2, "100"), 0), Resend(500000), Bytes(kAccept100, 520000), Advance(),
        Bytes(kAccept100 + kAccept101, 600000)},
       {Answer(kPos), Owed(kPos), Surplus(kPos)}},
      {"an answer sooner than the repeat could be answered is a second answer to the first send",
       {Send(W(0, "100"), 0), Resend(500000), Bytes("F0 06", 501000), Bytes("F0 06", 502000)},
       {Answer(kPos), Surplus(kPos)}, ReplyMatcher::State::Awaiting},
      {"a refusal sent twice: the repeat's answer cannot come at once",
       {Send(R(2, "100"), 0), Bytes(kRefuse3 + kRefuse3, 20000), Resend(20000), Bytes(kRefuse3, 40000)},
       {Answer(kNeg), Surplus(kNeg), Answer(kNeg)}},
      {"answers owed and forgotten are judged anew",
       {Send(W(0, "100"), 0), Resend(500000), Bytes("F0 06", 505000), Advance(), Forget(),
        Send(W(0, "101"), 1000000), Bytes("F0 06", 1020000)},
       {Answer(kPos), Answer(kPos)}},
      {"a value reply of the number asked answers the read",
       {Send(R(2, "101"), 0), Bytes(SimResponder::ValueReply(2, "101", 300), 20000)}, {Answer(ReplyClass::Value3)}},
      {"a value reply of another number is surplus",
       {Send(R(2, "101"), 0), Bytes(SimResponder::ValueReply(2, "100", 30), 20000)},
       {Surplus(ReplyClass::Value2)}, ReplyMatcher::State::Awaiting},
      {"an acceptance answers no read",
       {Send(R(2, "100"), 0), Bytes(kAccept100, 20000)}, {Surplus(kPos)}, ReplyMatcher::State::Awaiting},
      {"the dialect-0 forms answer no frame of dialect 2",
       {Send(W(2, "100"), 0), Bytes("F0 06", 20000)}, {Surplus(kPos)}, ReplyMatcher::State::Awaiting},
      {"the short value reply answers a dialect-0 read",
       {Send(R(0, "100"), 0), Bytes(SimResponder::ValueReply(0, "100", 25), 10000)}, {Answer(ReplyClass::ValueShort)}},
      {"an acceptance counts on its fourth byte; its rest in front of the next is skipped",
       {Send(W(2, "100"), 0), Bytes(kAccept100.left(4), 20000), Send(W(2, "101"), 20000),
        Bytes(kAccept100.mid(4) + kAccept101, 40000)},
       {Answer(kPos), Answer(kPos)}},
      {"acceptance heads alone, back to back over two frames",
       {Send(W(2, "100"), 0), Bytes("01 FF 02 24", 20000), Send(W(2, "101"), 20000), Bytes("01 FF 02 24", 40000)},
       {Answer(kPos), Answer(kPos)}},
      {"a dialect-2 refusal waits for its eleventh byte",
       {Send(W(2, "100"), 0), Bytes(kRefuse3.left(10), 20000), Bytes(kRefuse3.mid(10, 1), 21000),
        Bytes(kRefuse3.mid(11), 22000)},
       {Answer(kNeg)}},
      {"noise in front of a whole value reply is dropped",
       {Send(R(2, "100"), 0), Bytes(Hex("33 44 55") + SimResponder::ValueReply(2, "100", 7), 30000)},
       {Answer(ReplyClass::Value1)}},
      // A control may close its acceptance without a checksum (01 FF 02 24 03 20).
      {"behind stray bytes an acceptance head is taken",
       {Send(W(2, "100"), 0), Bytes("33 01 FF 02 24", 30000)}, {Answer(kPos)}},
      {"behind stray bytes a plain acceptance is taken, and the next one too",
       {Send(W(1, "100"), 0), Bytes("33 01 FF 02 24 03 20", 30000), Send(W(1, "101"), 30000),
        Bytes("01 FF 02 24 03 20", 60000)},
       {Answer(kPos), Answer(kPos)}},
      {"behind stray bytes an acknowledgement is not taken",
       {Send(W(0, "100"), 0), Bytes("33 F0 06", 30000)}, {}, ReplyMatcher::State::Awaiting},
      {"stray bytes that came before a send hide nothing after it",
       {Send(W(0, "100"), 0), Bytes("F0 06 33 44", 13000), Send(W(0, "101"), 13000), Bytes("F0 06", 30000)},
       {Answer(kPos), Answer(kPos)}},
      {"a whole frame's checksum wrong: stray",
       {Send(R(0, "100"), 0), Bytes("01 F0 02 50 31 30 30 3D 31 39 03 A6", 20000)}, {}, ReplyMatcher::State::Awaiting},
      {"after a reset nothing is held and nothing owed",
       {Send(W(0, "100"), 0), Resend(500000), Reset(), Bytes("F0 06 F0 06", 600000)}, {}, ReplyMatcher::State::Idle},
  };
}

// Lets gtest show a failing case by its sentence.
void PrintTo(const MatcherCase& c, std::ostream* os) { *os << c.name; }

class ReplyMatcherTable : public ::testing::TestWithParam<MatcherCase> {};

// Feeds each event to the matching ReplyMatcher call, in order. After every Bytes event it drains
// Next until the verdict is None, so decisions from successive chunks append in arrival order, and
// a chunk that yields nothing adds nothing.
TEST_P(ReplyMatcherTable, Decides) {
  const MatcherCase& c = GetParam();
  // A fresh matcher for each case, so no held bytes or owed answers carry over between rows.
  ReplyMatcher m;
  std::vector<Outcome> seen;
  for (const Event& e : c.events) {
    switch (e.kind) {
      case Event::Send: m.Sent(e.frame, e.atUs); break;
      case Event::Resend: m.Resent(e.atUs); break;
      case Event::Advance: m.Advance(); break;
      case Event::Forget: m.ForgetOwed(); break;
      case Event::Reset: m.Reset(); break;
      case Event::Bytes:
        m.Take(e.bytes, e.atUs);
        for (ReplyMatcher::Decision d = m.Next(); d.verdict != Verdict::None; d = m.Next())
          seen.push_back({d.verdict, d.cls});
        break;
    }
  }
  // The whole decision list and the final state are checked once, after the last event.
  EXPECT_EQ(seen, c.decisions);
  EXPECT_EQ(m.state(), c.stateAfter);
}

// Each test name is the case index plus its sentence, with every non-alphanumeric character turned
// into an underscore. The index keeps names unique even if two sentences map alike. The cast to
// unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Streams, ReplyMatcherTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MatcherCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return std::to_string(info.index) + "_" + name;
                         });

}  // namespace
