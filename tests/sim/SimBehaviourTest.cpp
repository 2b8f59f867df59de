#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "PtyLine.h"
#include "link/WireFrames.h"
#include "platform/DataRoot.h"
#include "sim/SimControl.h"
#include "sim/SimNoise.h"
#include "support/TestSupport.h"
#include "support/TestRows.h"

namespace {

const char* kRead0 = "01 F0 02 50 31 30 30 05";
const char* kRead12 = "01 F0 02 50 46 46 31 30 30 05";
const char* kValue0 = "01 F0 02 50 31 30 30 3D 31 39 03 A5";
const char* kValue12 = "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA";
// Whole frames: "FF", four digits of the error number or the number written, ETX, checksum.
const char* kRefusal1 = "01 FF 02 25 46 46 30 30 30 31 03 DA";
const char* kAccept100 = "01 FF 02 24 46 46 31 30 30 03 EB";

struct Sim {
  explicit Sim(const SimBehaviour& b) : sim(b) {
    sim.setValue("100", 25);
    sim.setValue("101", 25);
    QString error;
    EXPECT_TRUE(sim.start(1, &error)) << error.toStdString();
    line = std::make_unique<PtyLine>(platform::PortDevicePath(1));
  }
  ScopedDataRoot root;
  SimControl sim;
  std::unique_ptr<PtyLine> line;
};

SimBehaviour Dialect(int d) {
  SimBehaviour b;
  b.dialect = d;
  return b;
}

struct FirstAttemptRow : NamedRow {
  int dialect;
  const char* read;
  const char* write;
  const char* value;
  const char* refusal;
  const char* accept;
};

const FirstAttemptRow kFirstAttempts[] = {
      {"Dialect0", 0, kRead0, "01 F0 02 50 31 30 30 3D 31 39 03 A5", kValue0, "F0 15", "F0 06"},
      {"Dialect1", 1, kRead12, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5", kValue12, kRefusal1, kAccept100},
      {"Dialect2", 2, kRead12, "01 F0 02 50 46 46 31 30 30 3D 30 30 31 39 03 A5", kValue12, kRefusal1, kAccept100},
};

class SimRefusesTheFirstAttempt : public testing::TestWithParam<FirstAttemptRow> {};

TEST_P(SimRefusesTheFirstAttempt, OfEachFrame) {
  const FirstAttemptRow& c = GetParam();
  SimBehaviour b = Dialect(c.dialect);
  b.refuseFirstAttempt = true;
  Sim s(b);
  const QByteArray refusal = Hex(c.refusal), value = Hex(c.value), accept = Hex(c.accept);
  EXPECT_EQ(HexText(s.line->exchange(Hex(c.read), refusal.size())), HexText(refusal));
  EXPECT_EQ(HexText(s.line->exchange(Hex(c.read), value.size())), HexText(value));
  // The next frame is a new one: refused once again.
  EXPECT_EQ(HexText(s.line->exchange(Hex(c.write), refusal.size())), HexText(refusal));
  EXPECT_EQ(HexText(s.line->exchange(Hex(c.write), accept.size())), HexText(accept));
  EXPECT_EQ(HexText(s.line->exchange(Hex(c.read), refusal.size())), HexText(refusal));
}

INSTANTIATE_TEST_SUITE_P(, SimRefusesTheFirstAttempt, testing::ValuesIn(kFirstAttempts), RowName());

struct RefusalRow : NamedRow {
  int dialect;
  int error;
  const char* read;
  const char* reply;
};

const RefusalRow kRefusals[] = {
      {"Dialect0Error4", 0, 4, kRead0, "F0 15"},
      {"Dialect1Error4", 1, 4, kRead12, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {"Dialect2Error1", 2, 1, kRead12, kRefusal1},
      {"Dialect2Error4", 2, 4, kRead12, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {"Dialect2Error5", 2, 5, kRead12, "01 FF 02 25 46 46 30 30 30 35 03 DE"},
      {"Dialect2Error7", 2, 7, kRead12, "01 FF 02 25 46 46 30 30 30 37 03 DC"},
      {"Dialect2Error10", 2, 10, kRead12, "01 FF 02 25 46 46 30 30 31 30 03 DA"},
};

class SimRefusesGivenNumbers : public testing::TestWithParam<RefusalRow> {};

TEST_P(SimRefusesGivenNumbers, WithTheirErrorNumber) {
  const RefusalRow& c = GetParam();
  SimBehaviour b = Dialect(c.dialect);
  b.refuseNumbers[100] = c.error;
  Sim s(b);
  const QByteArray reply = Hex(c.reply);
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(HexText(s.line->exchange(Hex(c.read), reply.size())), HexText(reply));
  if (c.dialect == 2) {
    // What the program makes of it.
    const QByteArray buffer = RxBuffer(reply);
    EXPECT_EQ(ClassifyReply(buffer, reply.size(), 2).cls, ReplyClass::Negative);
    EXPECT_EQ(RefusalCode(buffer), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(, SimRefusesGivenNumbers, testing::ValuesIn(kRefusals), RowName());

// The line faults a table of the engine replays end to end: each exchange in turn, the reply
// as the control sends it.
struct FaultRow : NamedRow {
  std::function<void(SimBehaviour&)> fault;
  std::vector<std::pair<const char*, const char*>> exchanges;  // request, reply
};

const char* kWrite100d2 = "01 F0 02 50 46 46 31 30 30 3D 30 30 31 39 03 A5";
const char* kWrite101d2 = "01 F0 02 50 46 46 31 30 31 3D 30 30 31 39 03 A4";

const FaultRow kFaults[] = {
    {{"PlainAcceptance"}, [](SimBehaviour& b) { b.plainAcceptance = true; }, {{kWrite100d2, "01 FF 02 24 03 20"}}},
    {{"StrayBytesBeforeTheAnswer"}, [](SimBehaviour& b) { b.strayBefore = {100}; },
     {{kWrite100d2, "7A 3F 20 01 FF 02 24 46 46 31 30 30 03 EB"}, {kWrite101d2, "01 FF 02 24 46 46 31 30 31 03 EA"}}},
    {{"StopFrom101On"}, [](SimBehaviour& b) { b.stopFrom = 101; },
     {{kWrite100d2, kAccept100},
      {kWrite101d2, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {kWrite100d2, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {kRead12, "01 FF 02 25 46 46 30 30 30 34 03 DF"}}},
    {{"StopFrom100WithError5"}, [](SimBehaviour& b) {
       b.stopFrom = 100;
       b.stopError = 5;
     },
     {{kRead12, "01 FF 02 25 46 46 30 30 30 35 03 DE"}}},
};

class SimLineFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(SimLineFaults, AnswerAsTheFaultHasIt) {
  SimBehaviour b = Dialect(2);
  GetParam().fault(b);
  Sim s(b);
  for (const auto& [request, reply] : GetParam().exchanges) {
    const QByteArray expected = Hex(reply);
    EXPECT_EQ(HexText(s.line->exchange(Hex(request), expected.size())), HexText(expected)) << request;
  }
}

INSTANTIATE_TEST_SUITE_P(, SimLineFaults, testing::ValuesIn(kFaults), RowName());

// Every reply is a whole frame; the program's recogniser decides on its first bytes and
// keeps its verdict while the rest of the frame comes in.
struct WholeReplyRow : NamedRow {
  int dialect;
  QByteArray sent;     // by the control
  const char* frame;   // whole, as on the line
  ReplyClass verdict;
  int needed;          // bytes the recogniser needs for it
};

const WholeReplyRow kWholeReplies[] = {
      {"d0 acceptance", 0, SimResponder::Acceptance(0, "100"), "F0 06", ReplyClass::Positive, 2},
      {"d0 refusal", 0, SimResponder::Refusal(0, 1), "F0 15", ReplyClass::Negative, 2},
      {"d0 value", 0, SimResponder::ValueReply(0, "100", 25), kValue0, ReplyClass::ValueShort, 12},
      {"d1 acceptance", 1, SimResponder::Acceptance(1, "100"), kAccept100, ReplyClass::Positive, 4},
      {"d1 refusal", 1, SimResponder::Refusal(1, 1), kRefusal1, ReplyClass::Negative, 4},
      {"d1 value", 1, SimResponder::ValueReply(1, "100", 25), kValue12, ReplyClass::Value2, 14},
      {"d2 acceptance", 2, SimResponder::Acceptance(2, "101"), "01 FF 02 24 46 46 31 30 31 03 EA",
       ReplyClass::Positive, 4},
      {"d2 refusal", 2, SimResponder::Refusal(2, 7), "01 FF 02 25 46 46 30 30 30 37 03 DC",
       ReplyClass::Negative, 11},
      {"d2 value", 2, SimResponder::ValueReply(2, "100", 1500),
       "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90", ReplyClass::Value3, 15},
};

class SimWholeReply : public testing::TestWithParam<WholeReplyRow> {};

TEST_P(SimWholeReply, AndWhatTheProgramMakesOfIt) {
  const WholeReplyRow& c = GetParam();
  const QByteArray frame = Hex(c.frame);
  EXPECT_EQ(HexText(c.sent), HexText(frame));
  // As the transfer engine reads it: the whole buffer after each byte that arrives.
  QByteArray buffer = RxBuffer({});
  for (int count = 1; count <= frame.size(); ++count) {
    buffer[count - 1] = frame[count - 1];
    const ReplyClass got = ClassifyReply(buffer, count, c.dialect).cls;
    EXPECT_EQ(got, count < c.needed ? ReplyClass::Nothing : c.verdict) << count << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(, SimWholeReply, testing::ValuesIn(kWholeReplies), RowName());

TEST(SimBehaviour, Silence) {
  SimBehaviour b = Dialect(1);
  b.silentNumbers = {101};
  Sim s(b);
  EXPECT_TRUE(s.line->exchange(Hex("01 F0 02 50 46 46 31 30 31 05"), 1, 300).isEmpty());
  EXPECT_EQ(HexText(s.line->exchange(Hex(kRead12), 14)), HexText(Hex(kValue12)));
  b.silent = true;
  s.sim.setBehaviour(b);
  EXPECT_TRUE(s.line->exchange(Hex(kRead12), 1, 300).isEmpty());
  EXPECT_EQ(s.sim.receivedFrames().size(), 3);
}

// The times below are lower bounds, counted from before the request is sent and taken when a
// read brings each byte: a reader that wakes late sees the bytes later, never earlier, so a
// loaded machine cannot make them fail.
struct Seen {
  QByteArray bytes;
  QList<qint64> ns;  // per byte
};
Seen SendAndSee(PtyLine& line, const QByteArray& request, int count) {
  QElapsedTimer clock;
  clock.start();
  line.send(request);
  Seen seen;
  seen.bytes = line.receive(count, 3000, &clock, &seen.ns);
  return seen;
}
constexpr qint64 kMsNs = 1000000;

TEST(SimBehaviour, DelayBeforeTheAnswer) {
  SimBehaviour b = Dialect(0);
  b.delayMs = 300;
  Sim s(b);
  const Seen seen = SendAndSee(*s.line, Hex(kRead0), 12);
  EXPECT_EQ(HexText(seen.bytes), HexText(Hex(kValue0)));
  ASSERT_EQ(seen.ns.size(), 12);
  EXPECT_GE(seen.ns[0], 300 * kMsNs);
}

TEST(SimBehaviour, AnswersInPieces) {
  SimBehaviour b = Dialect(1);
  b.pieces = 3;
  b.pieceGapMs = 150;
  Sim s(b);
  const Seen seen = SendAndSee(*s.line, Hex(kRead12), 14);
  EXPECT_EQ(HexText(seen.bytes), HexText(Hex(kValue12)));
  ASSERT_EQ(seen.ns.size(), 14);
  // 14 bytes in three pieces of 4, 5 and 5: a piece comes a gap after the one before.
  EXPECT_GE(seen.ns[4], 150 * kMsNs);
  EXPECT_GE(seen.ns[9], 300 * kMsNs);
}

// Each byte of the answer comes no earlier than its own time on a 9600-Bd line, behind the
// request's bytes; handed over in pieces, a byte comes no earlier than the last byte of its
// piece.
struct PacedRow : NamedRow {
  int chunk;
  int due[14];  // byte i comes no sooner than the request's bytes and `due[i]` more have crossed
};

const PacedRow kPaced[] = {
    {"ByteByByte", 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"EightAtATime", 8, {7, 7, 7, 7, 7, 7, 7, 7, 13, 13, 13, 13, 13, 13}},
    {"AllAtOnce", 64, {13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13}},
};

class PacedAtTheLineSpeed : public testing::TestWithParam<PacedRow> {};

TEST_P(PacedAtTheLineSpeed, NoByteBeforeItsTime) {
  SimBehaviour b = Dialect(2);
  b.pace = true;
  b.paceChunk = GetParam().chunk;
  Sim s(b);
  const QByteArray request = Hex(kRead12);
  const Seen seen = SendAndSee(*s.line, request, 14);
  EXPECT_EQ(HexText(seen.bytes), HexText(Hex(kValue12)));
  ASSERT_EQ(seen.ns.size(), 14);
  const qint64 byteNs = 10 * 1000000000LL / 9600;  // 8N1: ten bits a byte
  for (int i = 0; i < 14; ++i)
    EXPECT_GE(seen.ns[i], (request.size() + GetParam().due[i]) * byteNs) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(, PacedAtTheLineSpeed, testing::ValuesIn(kPaced), RowName());

// A request sent as soon as the answer before it has come (while that answer's last byte is
// still on the line), and one sent after a quiet while: each is answered no sooner than its
// own bytes' time on the line after it was sent.
TEST(SimBehaviour, PacedRequestsBackToBackWaitTheirOwnLineTime) {
  SimBehaviour b = Dialect(2);
  b.pace = true;
  Sim s(b);
  const QByteArray request = Hex(kRead12);
  const qint64 byteNs = 10 * 1000000000LL / 9600;
  for (const int quietMs : {0, 0, 30, 0}) {
    if (quietMs > 0) s.line->listen(quietMs);
    const Seen seen = SendAndSee(*s.line, request, 14);
    EXPECT_EQ(HexText(seen.bytes), HexText(Hex(kValue12)));
    ASSERT_EQ(seen.ns.size(), 14);
    for (int i = 0; i < 14; ++i)
      EXPECT_GE(seen.ns[i], (request.size() + i) * byteNs) << "byte " << i << " after " << quietMs << " ms";
  }
}

TEST(SimBehaviour, CorruptChecksumNowAndThen) {
  SimBehaviour b = Dialect(0);
  b.corruptEvery = 2;
  Sim s(b);
  const QByteArray good = Hex(kValue0);
  QByteArray bad = good;
  bad[11] = char(bad[11] ^ 0xFF);
  EXPECT_EQ(HexText(s.line->exchange(Hex(kRead0), 12)), HexText(good));
  EXPECT_EQ(HexText(s.line->exchange(Hex(kRead0), 12)), HexText(bad));
  EXPECT_EQ(HexText(s.line->exchange(Hex(kRead0), 12)), HexText(good));
  EXPECT_EQ(ClassifyReply(bad, bad.size(), 0).cls, ReplyClass::Nothing);
}

QByteArray Read(int dialect, const char* number) { return BuildRequest(dialect, true, number, 0); }
QByteArray Write(int dialect, const char* number, uint16_t value) {
  return BuildRequest(dialect, false, number, value);
}

// The first request for the late number is answered last, after its delay, while the ones
// sent behind it are answered at once; afterwards the number is answered at once again.
struct LateAnswerRow : NamedRow {
  int dialect;
  int late;
  std::map<int, int> refused;
  QList<QByteArray> requests;  // sent back to back; the first is answered late
  QList<QByteArray> replies;   // in the order they come, the late answer last
  QByteArray again, againReply;  // the first request once more ...
  QByteArray other, otherReply;  // ... and a request behind it: answered in turn
};

const LateAnswerRow kLateAnswers[] = {
      // The late value is 100's value when it was asked for; the write behind it is stored
      // at once and the repeat reads it at once.
      {"d0 read", 0, 100, {},
       {Read(0, "100"), Write(0, "100", 26), Read(0, "100")},
       {Hex("F0 06"), SimResponder::ValueReply(0, "100", 26), SimResponder::ValueReply(0, "100", 25)},
       Read(0, "100"), SimResponder::ValueReply(0, "100", 26),
       Read(0, "101"), SimResponder::ValueReply(0, "101", 25)},
      {"d1 read", 1, 100, {},
       {Read(1, "100"), Write(1, "100", 26), Read(1, "100")},
       {SimResponder::Acceptance(1, "100"), SimResponder::ValueReply(1, "100", 26),
        SimResponder::ValueReply(1, "100", 25)},
       Read(1, "100"), SimResponder::ValueReply(1, "100", 26),
       Read(1, "101"), SimResponder::ValueReply(1, "101", 25)},
      // A late acceptance: the value is stored when the write comes.
      {"d2 write", 2, 100, {},
       {Write(2, "100", 1500), Read(2, "100")},
       {SimResponder::ValueReply(2, "100", 1500), SimResponder::Acceptance(2, "100")},
       Write(2, "100", 1600), SimResponder::Acceptance(2, "100"),
       Read(2, "101"), SimResponder::ValueReply(2, "101", 25)},
      // The lead's write-all case: a late acceptance of 101, its repeat accepted, 102 refused.
      {"d2 late acceptance, then a refusal", 2, 101, {{102, 3}},
       {Write(2, "101", 7), Write(2, "101", 7), Write(2, "102", 8)},
       {SimResponder::Acceptance(2, "101"), SimResponder::Refusal(2, 3), SimResponder::Acceptance(2, "101")},
       Write(2, "101", 9), SimResponder::Acceptance(2, "101"),
       Read(2, "100"), SimResponder::ValueReply(2, "100", 25)},
      {"d0 late refusal", 0, 102, {{102, 0}},
       {Read(0, "102"), Read(0, "102"), Read(0, "100")},
       {Hex("F0 15"), SimResponder::ValueReply(0, "100", 25), Hex("F0 15")},
       Read(0, "102"), Hex("F0 15"),
       Read(0, "101"), SimResponder::ValueReply(0, "101", 25)},
};

class SimLateAnswer : public testing::TestWithParam<LateAnswerRow> {};

TEST_P(SimLateAnswer, ToTheFirstRequestOnly) {
  const int kLateMs = 300;
  const LateAnswerRow& c = GetParam();
  SimBehaviour b = Dialect(c.dialect);
  b.lateNumbers[c.late] = kLateMs;
  b.refuseNumbers = c.refused;
  Sim s(b);
  QElapsedTimer clock;
  clock.start();
  for (const QByteArray& request : c.requests) s.line->send(request);
  const QByteArray expected = c.replies.join();
  Seen seen;
  seen.bytes = s.line->receive(expected.size(), 5000, &clock, &seen.ns);
  EXPECT_EQ(HexText(seen.bytes), HexText(expected));
  ASSERT_EQ(seen.ns.size(), expected.size());
  EXPECT_GE(seen.ns[expected.size() - c.replies.last().size()], kLateMs * kMsNs);
  EXPECT_EQ(HexText(s.line->exchange(c.again + c.other, c.againReply.size() + c.otherReply.size())),
            HexText(c.againReply + c.otherReply));
}

INSTANTIATE_TEST_SUITE_P(, SimLateAnswer, testing::ValuesIn(kLateAnswers), RowName());

// Without a line, as the engine's tests use it: the late answer is held for the caller to
// deliver when it likes. A request the control does not answer (another dialect's) does not
// count as the first.
TEST(SimBehaviour, ResponderHoldsTheLateAnswerBack) {
  SimBehaviour b = Dialect(2);
  b.lateNumbers[100] = 560;
  SimResponder control(b);
  control.setValue("100", 25);
  const auto ask = [&control](const QByteArray& frame) {
    SimRequestParser parser;
    parser.feed(frame, 0);
    SimRequest request;
    QByteArray thrown;
    EXPECT_EQ(parser.next(&request, &thrown), SimRequestParser::Frame);
    return control.respond(request);
  };
  EXPECT_FALSE(ask(Read(0, "100")).has_value());
  EXPECT_TRUE(control.takeLateReplies().empty());
  EXPECT_FALSE(ask(Read(2, "100")).has_value());
  const std::vector<SimLateReply> late = control.takeLateReplies();
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(HexText(late[0].bytes), HexText(SimResponder::ValueReply(2, "100", 25)));
  EXPECT_EQ(late[0].afterMs, 560);
  EXPECT_TRUE(control.takeLateReplies().empty());
  EXPECT_EQ(ask(Read(2, "100")), SimResponder::ValueReply(2, "100", 25));
  EXPECT_TRUE(control.takeLateReplies().empty());
}

class SimValueRepliesTwice : public testing::TestWithParam<int> {};

TEST_P(SimValueRepliesTwice, BackToBack) {
  const int dialect = GetParam();
  SimBehaviour b = Dialect(dialect);
  b.twice = true;
  Sim s(b);
  const QByteArray value = SimResponder::ValueReply(dialect, "100", 25);
  EXPECT_EQ(HexText(s.line->exchange(Read(dialect, "100"), 2 * value.size())), HexText(value + value));
  // Acceptances and refusals once.
  const QByteArray accepted = SimResponder::Acceptance(dialect, "100");
  s.line->send(Write(dialect, "100", 26));
  EXPECT_EQ(HexText(s.line->listen(300)), HexText(accepted));
  s.line->send(Read(dialect, "102"));
  EXPECT_EQ(HexText(s.line->listen(300)), HexText(SimResponder::Refusal(dialect, 1)));
  const QByteArray written = SimResponder::ValueReply(dialect, "100", 26);
  EXPECT_EQ(HexText(s.line->exchange(Read(dialect, "100"), 2 * written.size())), HexText(written + written));
}

INSTANTIATE_TEST_SUITE_P(, SimValueRepliesTwice, testing::Values(0, 1, 2), DialectName());

TEST(SimNoise, SameSeedSameBurstsNeverAByteOfAReplysStart) {
  SimNoise a(7), b(7), other(8);
  QByteArray fromA, fromB, fromOther;
  std::set<int> sizes, bytes;
  for (int i = 0; i < 4000; ++i) {
    const QByteArray burst = a.burst();
    sizes.insert(burst.size());
    for (char c : burst) bytes.insert(uint8_t(c));
    fromA += burst;
    fromB += b.burst();
    fromOther += other.burst();
  }
  EXPECT_EQ(fromA, fromB);
  EXPECT_NE(fromA.left(64), fromOther.left(64));
  EXPECT_EQ(sizes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (int forbidden : {0x01, 0xF0, 0x06, 0x15}) {
    EXPECT_EQ(bytes.count(forbidden), 0u) << forbidden;
  }
  EXPECT_EQ(bytes.size(), 252u);
}

// A new seed starts its own noise; a new behaviour with the same seed goes on with it.
TEST(SimBehaviour, NoiseBurstsOfTheBehavioursSeed) {
  SimBehaviour b = Dialect(0);
  SimResponder control(b);
  EXPECT_TRUE(control.noiseBurst().isEmpty());
  b.noise = true;
  b.noiseSeed = 7;
  control.setBehaviour(b);
  SimNoise seven(7), eight(8);
  EXPECT_EQ(control.noiseBurst(), seven.burst());
  b.delayMs = 10;
  control.setBehaviour(b);
  EXPECT_EQ(control.noiseBurst(), seven.burst());
  b.noiseSeed = 8;
  control.setBehaviour(b);
  EXPECT_EQ(control.noiseBurst(), eight.burst());
}

// Noise comes while the line is idle and behind every answer, never inside one, and is the
// seed's noise: on the line, a byte that can begin a reply begins the next reply, whole; every
// other byte is the next byte of the seed's bursts.
struct NoiseRow : NamedRow {
  int dialect;
  int pieces;
};

const NoiseRow kNoiseLines[] = {{"Dialect0", 0, 1}, {"Dialect1", 1, 3}, {"Dialect2", 2, 1}
};

class SimNoiseBetweenReplies : public testing::TestWithParam<NoiseRow> {};

TEST_P(SimNoiseBetweenReplies, FromTheSeed) {
  const NoiseRow& c = GetParam();
  SimBehaviour b = Dialect(c.dialect);
  b.noise = true;
  b.noiseSeed = 7;
  b.pieces = c.pieces;
  b.pieceGapMs = 3 * SimControl::kNoiseIdleMs;
  Sim s(b);
  // Idle: bursts without a request.
  QByteArray stream = s.line->receive(3 * SimNoise::kMaxBurst, 5000);
  ASSERT_GE(stream.size(), 3 * SimNoise::kMaxBurst);
  const QList<QByteArray> requests = {Read(c.dialect, "100"), Write(c.dialect, "100", 26),
                                      Read(c.dialect, "102"), Read(c.dialect, "100")};
  const QList<QByteArray> replies = {
      SimResponder::ValueReply(c.dialect, "100", 25), SimResponder::Acceptance(c.dialect, "100"),
      SimResponder::Refusal(c.dialect, 1), SimResponder::ValueReply(c.dialect, "100", 26)};
  int from = 0;
  for (int i = 0; i < requests.size(); ++i) {
    s.line->send(requests[i]);
    QElapsedTimer t;
    t.start();
    while (stream.indexOf(replies[i], from) < 0 && t.elapsed() < 5000) stream += s.line->receive(1, 100);
    from = stream.indexOf(replies[i], from);
    ASSERT_GE(from, 0) << "reply " << i << " not whole on the line: " << HexText(stream).toStdString();
    from += replies[i].size();
  }
  stream += s.line->receive(1, 5000);  // the burst behind the last answer

  SimNoise seed(7);
  QByteArray noise;
  int n = 0, r = 0, noiseSinceReply = 0;
  for (int at = 0; at < stream.size();) {
    const uint8_t byte = uint8_t(stream[at]);
    if (byte == 0x01 || byte == 0xF0) {
      ASSERT_LT(r, replies.size()) << at;
      ASSERT_EQ(HexText(stream.mid(at, replies[r].size())), HexText(replies[r])) << "reply " << r;
      if (r > 0) {
        EXPECT_GT(noiseSinceReply, 0) << "no noise before reply " << r;
      }
      at += replies[r++].size();
      noiseSinceReply = 0;
      continue;
    }
    while (noise.size() <= n) noise += seed.burst();
    ASSERT_EQ(byte, uint8_t(noise[n])) << "noise byte " << n;
    ++n, ++at, ++noiseSinceReply;
  }
  EXPECT_EQ(r, replies.size());
  EXPECT_GT(noiseSinceReply, 0) << "no noise behind the last reply";
}

INSTANTIATE_TEST_SUITE_P(, SimNoiseBetweenReplies, testing::ValuesIn(kNoiseLines), RowName());

}  // namespace
