// Every reply answers its own request: late replies after a time-out and a repeat, replies
// with another number or a wrong checksum, replies sent twice, and noise on the line.
#include <QRandomGenerator>

#include <tuple>

#include "EngineRig.h"
#include "support/TestRows.h"

namespace {

const char* const kControlOf[3] = {"DA220", "QM52 V1.0", "DA220"};

// Rows 001..005, values 1..5 in the PC; the control holds 10 times as much.
struct Walk {
  explicit Walk(int dialect, SimBehaviour behaviour = {}) : dialect(dialect) {
    LoadTable(rig.set, Rows(5));
    behaviour.dialect = dialect;
    control.setBehaviour(behaviour);
    for (int row = 1; row <= 5; ++row) control.setValue(rig.set.ParNum[row], uint16_t(10 * row));
    rig.Assume(dialect, true);
  }
  void Start(TransferCommands command) { rig.Start(command, 1, QString::fromLatin1(kControlOf[dialect])); }
  // The control's reply to the last frame sent.
  QByteArray Reply() { return *AnsweredBy(control)(rig.port.sent.back()); }
  QByteArray Number(const QByteArray& frame) const { return frame.mid(dialect == 0 ? 4 : 6, 3); }
  // Answers every frame at once until the command ends.
  void AnswerTheRest() { rig.Converse(AnsweredBy(control)); }
  QList<QByteArray> Values() const {
    QList<QByteArray> out;
    for (int row = 1; row <= 5; ++row) out << rig.set.ParWert[row];
    return out;
  }

  int dialect;
  EngineRig rig;
  SimResponder control;
};

// The control's values as a read stores them: a byte of a row limited to 255 keeps its
// three digits.
QByteArray Held(int dialect, int row) {
  const QByteArray digits = QByteArray::number(10 * row);
  return dialect == 2 ? digits.rightJustified(5, ' ') : "  " + digits.rightJustified(3, '0');
}
QList<QByteArray> ControlValues(int dialect) {
  QList<QByteArray> out;
  for (int row = 1; row <= 5; ++row) out << Held(dialect, row);
  return out;
}

struct SecondReply : NamedRow {
  bool comes;
};

class LateValueReply : public testing::TestWithParam<std::tuple<int, SecondReply>> {};

// Read-all: the reply for row 2 comes after the time-out's repeat, and the repeat's reply
// behind it, late or never. Every row still gets its own value.
TEST_P(LateValueReply, LeavesEveryRowWithItsOwnValue) {
  const auto& [dialect, second] = GetParam();
  Walk w(dialect);
  w.Start(TransferCommands::ReadAll);
  w.rig.Answer(w.Reply());                        // row 1
  ASSERT_EQ(w.Number(w.rig.port.sent.back()), "002");
  const QByteArray late = w.Reply();
  w.rig.Tick();                                   // no answer in time: the frame again
  ASSERT_EQ(w.rig.port.sent.size(), 3);
  w.rig.Answer(late);                             // the first send's reply, late
  EXPECT_EQ(w.rig.set.ParWert[2], Held(dialect, 2));
  EXPECT_EQ(w.rig.port.sent.size(), 3) << "the next frame waits for the repeat's reply";
  if (second.comes) {
    w.rig.Answer(late);                           // the repeat's reply
  } else {
    w.rig.Tick();                                 // one more time-out: taken as lost
  }
  ASSERT_EQ(w.rig.port.sent.size(), 4);
  EXPECT_EQ(w.Number(w.rig.port.sent.back()), "003");
  // A reply of row 2 arriving later still names its number: not taken for row 3.
  w.rig.Answer(late);
  EXPECT_EQ(w.rig.set.ParWert[3], "    3");
  EXPECT_EQ(w.rig.port.sent.size(), 4);
  w.AnswerTheRest();
  EXPECT_EQ(w.Values(), ControlValues(dialect));
  EXPECT_EQ(w.rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_TRUE(w.rig.view.lines.isEmpty()) << w.rig.view.lines.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LateValueReply,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Values(SecondReply{"BothReplies", true},
                                                          SecondReply{"OneReply", false})),
                         DialectRowName());

class ReplyMatchingInEachDialect : public testing::TestWithParam<int> {};

// Write-all: 001's acceptance comes late, after the repeat; 002 is refused. The refusal is
// listed for 002, and the acceptance of 001's repeat is not counted for 002.
TEST_P(ReplyMatchingInEachDialect, LateAcknowledgementThenARefusalListsTheRefusedRow) {
  const int dialect = GetParam();
  SimBehaviour b;
  b.refuseNumbers[2] = 7;
  Walk w(dialect, b);
  w.Start(TransferCommands::WriteAll);
  const QByteArray late = w.Reply();
  w.rig.Tick();
  ASSERT_EQ(w.rig.port.sent.size(), 2);
  w.rig.Answer(late);      // the first send's acceptance
  w.rig.Answer(late);      // the repeat's
  ASSERT_EQ(w.rig.port.sent.size(), 3);
  EXPECT_EQ(w.Number(w.rig.port.sent.back()), "002");
  w.AnswerTheRest();
  const QString error = dialect == 2 ? QStringLiteral("PARAMETERWERT UNZULÄSSIG") : QStringLiteral("PARAMETER NICHT VORHANDEN");
  ASSERT_EQ(w.rig.view.lines.size(), 1) << w.rig.view.lines.join('|').toStdString();
  EXPECT_TRUE(w.rig.view.lines[0].startsWith("002 = ")) << w.rig.view.lines[0].toStdString();
  EXPECT_TRUE(w.rig.view.lines[0].endsWith(error));
  QList<QByteArray> written;
  for (const RowOutcome& o : w.rig.engine.State().Outcomes)
    if (o.kind == RowOutcome::Kind::Written) written << o.num;
  EXPECT_EQ(written, (QList<QByteArray>{"001", "003", "004", "005"}));
}

struct BadReply : NamedRow {
  bool wrongNumber;  // else a wrong checksum
};

class BadValueReply : public testing::TestWithParam<std::tuple<int, BadReply>> {};

// A value reply with another number, or with a wrong checksum, is not taken: the time-out
// repeats the frame and its right reply is.
TEST_P(BadValueReply, IsRepeatedNotTaken) {
  const auto& [dialect, bad] = GetParam();
  Walk w(dialect);
  w.Start(TransferCommands::ReadAll);
  QByteArray reply = SimResponder::ValueReply(dialect, bad.wrongNumber ? "004" : "001", 99);
  if (!bad.wrongNumber) reply[reply.size() - 1] = char(reply.back() ^ 0x20);
  w.rig.Answer(reply);
  EXPECT_EQ(w.rig.set.ParWert[1], "    1");
  EXPECT_EQ(w.rig.set.ParWert[4], "    4");
  EXPECT_EQ(w.rig.port.sent.size(), 1);
  w.rig.Tick();
  ASSERT_EQ(w.rig.port.sent.size(), 2);
  EXPECT_EQ(w.rig.port.sent[1], w.rig.port.sent[0]);
  w.AnswerTheRest();
  EXPECT_EQ(w.Values(), ControlValues(dialect));
}

INSTANTIATE_TEST_SUITE_P(, BadValueReply,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Values(BadReply{"WrongNumber", true},
                                                          BadReply{"WrongChecksum", false})),
                         DialectRowName());

struct Batches : NamedRow {
  bool one;
};

class ReplySentTwice : public testing::TestWithParam<std::tuple<int, Batches>> {};

// A control that sends each reply twice, in one batch or in two: the walk advances by one
// row per frame, and no value lands in another row.
TEST_P(ReplySentTwice, ShiftsNothing) {
  const auto& [dialect, batches] = GetParam();
  Walk w(dialect);
  w.Start(TransferCommands::ReadAll);
  while (w.rig.Running()) {
    const QByteArray reply = w.Reply();
    if (batches.one) {
      w.rig.Answer(reply + reply);
    } else {
      w.rig.Answer(reply);
      w.rig.Answer(reply);
    }
  }
  EXPECT_EQ(w.rig.port.sent.size(), 5);
  EXPECT_EQ(w.Values(), ControlValues(dialect));
}

INSTANTIATE_TEST_SUITE_P(, ReplySentTwice,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Values(Batches{"OneBatch", true}, Batches{"TwoBatches", false})),
                         DialectRowName());

// A value reply to a write, an acceptance to a read: neither answers the frame.
TEST_P(ReplyMatchingInEachDialect, ARepliesFormMustFitTheRequest) {
  const int dialect = GetParam();
  Walk w(dialect);
  w.Start(TransferCommands::WriteAll);
  w.rig.Answer(SimResponder::ValueReply(dialect, "001", 77));
  EXPECT_EQ(w.rig.set.ParWert[1], "    1") << "a write stores nothing";
  EXPECT_EQ(w.rig.port.sent.size(), 1);
  w.rig.engine.FormClose();
  w.Start(TransferCommands::ReadAll);
  w.rig.Answer(SimResponder::Acceptance(dialect, "001"));
  EXPECT_EQ(w.rig.port.sent.size(), 2) << "no read answered";
}

// Noise between the replies never counts as an acceptance, and every value lands in its row.
TEST_P(ReplyMatchingInEachDialect, NoiseIsNeverAReply) {
  const int dialect = GetParam();
  QRandomGenerator random(20261213);
  const auto noise = [&random](int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) bytes.append(char(random.bounded(256)));
    return bytes;
  };
  // Nothing but noise: no row is written.
  {
    Walk w(dialect);
    w.Start(TransferCommands::WriteAll);
    int batches = 0;
    while (w.rig.Running() && batches < 2000) {
      for (int i = 0; i < 20 && w.rig.Running(); ++i, ++batches) w.rig.Answer(noise(16));
      if (w.rig.Running()) w.rig.Tick();
    }
    for (const RowOutcome& o : w.rig.engine.State().Outcomes)
      EXPECT_NE(o.kind, RowOutcome::Kind::Written) << o.num.constData();
  }
  // Noise in front of every reply: the values still land in their rows.
  {
    Walk w(dialect);
    w.Start(TransferCommands::ReadAll);
    int frames = 0;
    while (w.rig.Running() && ++frames < 200) {
      const qsizetype sent = w.rig.port.sent.size();
      w.rig.Answer(noise(7) + w.Reply());
      if (w.rig.Running() && w.rig.port.sent.size() == sent) w.rig.Tick();
    }
    EXPECT_EQ(w.Values(), ControlValues(dialect));
  }
}

INSTANTIATE_TEST_SUITE_P(, ReplyMatchingInEachDialect, testing::Values(0, 1, 2), DialectName());

struct SingleCommand : NamedRow {
  TransferCommands command;
};

class LateDialect0Reply : public testing::TestWithParam<SingleCommand> {};

// During the dialect search a dialect-0 reply that comes after the time-out is no answer to
// the dialect-1 frame sent meanwhile: no dialect is confirmed by it and no value taken.
TEST_P(LateDialect0Reply, DuringTheSearchConfirmsNothing) {
  Walk w(0);
  w.rig.Assume(0, false);
  w.Start(GetParam().command);
  const QByteArray late = w.Reply();
  w.rig.Tick();
  ASSERT_EQ(w.rig.port.sent.size(), 2);
  ASSERT_EQ(w.rig.engine.Link().LinkKind, 1);
  w.rig.Answer(late);
  EXPECT_FALSE(w.rig.engine.Link().KindConfirmed);
  EXPECT_EQ(w.rig.set.ParWert[1], "    1");
  EXPECT_TRUE(w.rig.engine.State().Outcomes.isEmpty());
  EXPECT_TRUE(w.rig.Running());
}

INSTANTIATE_TEST_SUITE_P(, LateDialect0Reply,
                         testing::Values(SingleCommand{"ReadOne", TransferCommands::ReadOne},
                                         SingleCommand{"WriteOne", TransferCommands::WriteOne}),
                         RowName());

}  // namespace
