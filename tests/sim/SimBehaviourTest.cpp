#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

#include "PtyLine.h"
#include "link/WireFrames.h"
#include "platform/DataRoot.h"
#include "sim/SimControl.h"
#include "support/TestSupport.h"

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

TEST(SimBehaviour, RefusesTheFirstAttemptOfEachFrame) {
  const struct {
    int dialect;
    const char* read;
    const char* write;
    const char* value;
    const char* refusal;
    const char* accept;
  } cases[] = {
      {0, kRead0, "01 F0 02 50 31 30 30 3D 31 39 03 A5", kValue0, "F0 15", "F0 06"},
      {1, kRead12, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5", kValue12, kRefusal1, kAccept100},
      {2, kRead12, "01 F0 02 50 46 46 31 30 30 3D 30 30 31 39 03 A5", kValue12, kRefusal1, kAccept100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialect);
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
}

TEST(SimBehaviour, RefusesGivenNumbersWithTheirErrorNumber) {
  const struct {
    int dialect;
    int error;
    const char* read;
    const char* reply;
  } cases[] = {
      {0, 4, kRead0, "F0 15"},
      {1, 4, kRead12, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {2, 1, kRead12, kRefusal1},
      {2, 4, kRead12, "01 FF 02 25 46 46 30 30 30 34 03 DF"},
      {2, 5, kRead12, "01 FF 02 25 46 46 30 30 30 35 03 DE"},
      {2, 7, kRead12, "01 FF 02 25 46 46 30 30 30 37 03 DC"},
      {2, 10, kRead12, "01 FF 02 25 46 46 30 30 31 30 03 DA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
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
}

// Every reply is a whole frame; the program's recogniser decides on its first bytes and
// keeps its verdict while the rest of the frame comes in.
TEST(SimBehaviour, WholeRepliesAndWhatTheProgramMakesOfThem) {
  const struct {
    const char* name;
    int dialect;
    QByteArray sent;     // by the control
    const char* frame;   // whole, as on the line
    ReplyClass verdict;
    int needed;          // bytes the recogniser needs for it
  } cases[] = {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
}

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
// request's bytes.
TEST(SimBehaviour, PacedAtTheLineSpeed) {
  SimBehaviour b = Dialect(2);
  b.pace = true;
  Sim s(b);
  const QByteArray request = Hex(kRead12);
  const Seen seen = SendAndSee(*s.line, request, 14);
  EXPECT_EQ(HexText(seen.bytes), HexText(Hex(kValue12)));
  ASSERT_EQ(seen.ns.size(), 14);
  const qint64 byteNs = 10 * 1000000000LL / 9600;  // 8N1: ten bits a byte
  for (int i = 0; i < 14; ++i) EXPECT_GE(seen.ns[i], (request.size() + i) * byteNs) << "byte " << i;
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

}  // namespace
