// Answers that carry no number, doubled, shifted or late, in every dialect: no outcome is
// reported that the control did not have, and a write finds the dialect before it writes.
#include "EngineRig.h"

namespace {

const char* const kControlOf[3] = {"DA220", "QM52 V1.0", "DA220"};

QByteArray NumberOf(int dialect, const QByteArray& frame) { return frame.mid(dialect == 0 ? 4 : 6, 3); }

// The control's answers, bent by the case: `bend` gets the frame and the control's own
// answer and gives the bytes the engine receives (empty: silence).
struct Bent {
  int dialect;
  SimResponder control;
  QByteArray held;  // an answer kept back to go in front of the next one
};

struct SurplusCase {
  const char* name;
  TransferCommands command;
  int refused;  // number refused by the control (error 3), 0 for none
  // What the engine receives for the frame of number n, given the control's answer.
  std::function<QByteArray(Bent&, int n, const QByteArray& answer)> bend;
  QStringList listed;         // numbers listed in the result list
  QList<int> written;         // rows counted written (writes)
  bool done;                  // " DATENÜBERTRAGUNG BEENDET" (else not)
};

std::vector<SurplusCase> Cases() {
  const auto twiceAtOnce = [](Bent&, int n, const QByteArray& a) { return n == 2 ? a + a : a; };
  const auto twiceShifted = [](Bent& b, int n, const QByteArray& a) {
    // 002's answer comes again, in front of 003's, when 003's frame could have crossed.
    if (n == 2) b.held = a;
    QByteArray out = (n == 3 ? b.held : QByteArray()) + a;
    return out;
  };
  const auto lastTwice = [](Bent&, int n, const QByteArray& a) { return n == 5 ? a + a : a; };
  const auto shiftedOntoTheLast = [](Bent& b, int n, const QByteArray& a) {
    if (n == 4) b.held = a;
    return (n == 5 ? b.held : QByteArray()) + a;
  };
  return {
      {"write-all: 002 acknowledged twice back to back, 003 refused", TransferCommands::WriteAll, 3, twiceAtOnce,
       {"003"}, {1, 2, 4, 5}, true},
      {"write-all: 002's acknowledgement again in front of 003's refusal", TransferCommands::WriteAll, 3,
       twiceShifted, {"003"}, {1, 2, 4, 5}, true},
      {"write-all: the last acknowledgement twice", TransferCommands::WriteAll, 0, lastTwice, {}, {1, 2, 3, 4, 5},
       true},
      // Only the quiet wait after the last answer sees the refusal behind the shifted answer.
      {"write-all: 004's acknowledgement again in front of 005's refusal", TransferCommands::WriteAll, 5,
       shiftedOntoTheLast, {"005"}, {1, 2, 3, 4}, true},
      {"read-all: 002's refusal twice back to back", TransferCommands::ReadAll, 2, twiceAtOnce, {"002"}, {}, true},
      {"read-all: 002's refusal again in front of 003's value", TransferCommands::ReadAll, 2, twiceShifted,
       {"002"}, {}, true},
      {"compare: 002's refusal twice back to back", TransferCommands::Compare, 2, twiceAtOnce,
       {"001", "002", "003", "004", "005"}, {}, false},
  };
}

void PrintTo(const SurplusCase& c, std::ostream* os) { *os << c.name; }

class SurplusAnswers : public ::testing::TestWithParam<std::tuple<SurplusCase, int>> {};

TEST_P(SurplusAnswers, NoOutcomeTheControlDidNotHave) {
  const SurplusCase& c = std::get<0>(GetParam());
  const int dialect = std::get<1>(GetParam());
  EngineRig rig;
  LoadTable(rig.set, Rows(5));
  Bent b{dialect, SimResponder(), {}};
  SimBehaviour behaviour;
  behaviour.dialect = dialect;
  if (c.refused) behaviour.refuseNumbers[c.refused] = 3;
  b.control.setBehaviour(behaviour);
  for (int row = 1; row <= 5; ++row) b.control.setValue(rig.set.ParNum[row], uint16_t(10 * row));
  rig.Assume(dialect, true);
  rig.Start(c.command, 1, QString::fromLatin1(kControlOf[dialect]));
  rig.Converse([&](const QByteArray& frame) -> std::optional<QByteArray> {
    const std::optional<QByteArray> answer = AnsweredBy(b.control)(frame);
    if (!answer) return std::nullopt;
    // Only the walk's first frame of each row is bent; read-backs get the control's answer.
    static thread_local QList<QByteArray> seen;
    if (rig.port.sent.size() == 1) seen.clear();
    const QByteArray key = frame;
    if (seen.contains(key)) return answer;
    seen << key;
    return c.bend(b, NumberOf(dialect, frame).toInt(), *answer);
  });
  QStringList listed;
  for (const QString& line : rig.view.lines) listed << line.left(3);
  EXPECT_EQ(listed, c.listed) << rig.view.lines.join('|').toStdString();
  QList<int> written;
  for (const RowOutcome& o : rig.engine.State().Outcomes)
    if (o.kind == RowOutcome::Kind::Written) written << o.row;
  EXPECT_EQ(written, c.written);
  EXPECT_EQ(rig.view.status == QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"), c.done) << rig.view.status.toStdString();
  // What a read stored is what the control holds, refused rows keep the PC's value.
  if (c.command == TransferCommands::ReadAll) {
    for (int row = 1; row <= 5; ++row) {
      if (row != c.refused) {
        EXPECT_EQ(rig.set.ParWert[row].trimmed().toInt(), 10 * row) << row;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, SurplusAnswers, ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<SurplusCase, int>>& info) {
                           std::string name = std::get<0>(info.param).name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return std::to_string(info.index) + "_" + name + "_dialect" +
                                  std::to_string(std::get<1>(info.param));
                         });

// After a time-out and a repeat both late answers come in one batch: the next frame goes at
// once, not after a second time-out.
TEST(SurplusAnswers, TwoLateAnswersInOneBatchCostOneTimeOut) {
  for (int dialect : {0, 1, 2}) {
    SCOPED_TRACE(dialect);
    EngineRig rig;
    LoadTable(rig.set, Rows(3));
    SimBehaviour behaviour;
    behaviour.dialect = dialect;
    SimResponder control(behaviour);
    for (int row = 1; row <= 3; ++row) control.setValue(rig.set.ParNum[row], uint16_t(row));
    rig.Assume(dialect, true);
    rig.Start(TransferCommands::WriteAll, 1, QString::fromLatin1(kControlOf[dialect]));
    const QByteArray answer = *AnsweredBy(control)(rig.port.sent.back());
    rig.Tick();
    ASSERT_EQ(rig.port.sent.size(), 2);
    rig.Answer(answer + answer);
    EXPECT_EQ(rig.port.sent.size(), 3) << "the next frame waited for another time-out";
    EXPECT_EQ(NumberOf(dialect, rig.port.sent.back()), "002");
  }
}

// The read that finds the dialect before a write: a dialect-2 control's answer under a
// control line that names dialect 1 ends the command, so does a reply that fits both, and a
// value one byte cannot carry is refused once dialect 1 is found; none sends a write.
TEST(SurplusAnswers, TheReadBeforeAWriteDecidesTheDialect) {
  const struct {
    const char* name;
    const char* control;
    uint16_t held;     // the control's value of 001
    QByteArray wert;   // the PC's value of 001
    CommandResult result;
    int kindAfter;
    int dialect = 2;   // the control's
  } cases[] = {
      {"dialect 2 found, 1234 written", "DA220", 44, " 1234", CommandResult::Done, 2},
      // Two digits with a leading 0 are a byte's: dialect 1.
      {"dialect 1 found, 1234 cannot be written", "QM52 V1.0", 12, " 1234", CommandResult::NotWritable, 1, 1},
      // 44 is within the limits in both dialects, and there is no other row to read.
      {"two digits that fit both dialects: nothing written", "QM52 V1.0", 44, " 1234", CommandResult::WrongDialect, 1},
      {"three digits under a QM52 line", "QM52 V1.0", 300, "   25", CommandResult::WrongDialect, 2},
      {"one digit under a QM52 line", "QM52 V1.0", 7, "   25", CommandResult::WrongDialect, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    LoadTable(rig.set, {{"001", " 9999", c.wert}});
    SimBehaviour behaviour;
    behaviour.dialect = c.dialect;
    SimResponder control(behaviour);
    control.setValue("001", c.held);
    rig.Start(TransferCommands::WriteOne, 1, QString::fromLatin1(c.control));
    rig.Converse(AnsweredBy(control));
    EXPECT_EQ(rig.engine.State().Result, c.result);
    EXPECT_EQ(rig.engine.Link().LinkKind, c.kindAfter);
    int writes = 0;
    for (const QByteArray& f : rig.port.sent) writes += f.contains('=');
    EXPECT_EQ(writes, c.result == CommandResult::Done ? 1 : 0);
    if (c.result == CommandResult::Done) {
      EXPECT_EQ(control.value("001"), 1234);
    }
  }
}

}  // namespace
