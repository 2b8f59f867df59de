// The engine's own link state and the outcomes it reports as data.
#include "EngineRig.h"
#include "support/TestRows.h"

namespace {

// Builds a simulated-control behaviour that differs from the default only in its dialect; the
// tests here use dialects 0 and 2.
SimBehaviour Dialect(int dialect) {
  SimBehaviour b;
  b.dialect = dialect;
  return b;
}

// A control holding what Rows(4) holds.
void HoldRows(SimResponder& control) {
  // Keys are zero-padded to three digits, so i = 1 stores value 1 under "001" and i = 4 stores
  // value 4 under "004".
  for (int i = 1; i <= 4; ++i) control.setValue(QByteArray::number(i).rightJustified(3, '0'), uint16_t(i));
}

// Each engine keeps the dialect its own control showed; neither sees the other's.
TEST(EngineSession, TwoEnginesSideBySideShareNothing) {
  // The two controls speak different dialects, so a link state shared between the engines would
  // show up as a wrong LinkKind on one of them.
  SimResponder controlA(Dialect(2));
  SimResponder controlB(Dialect(0));
  HoldRows(controlA);
  HoldRows(controlB);
  EngineRig a;
  EngineRig b;
  LoadTable(a.set, Rows(4));
  LoadTable(b.set, Rows(4));

  // Both commands start before either gets a reply, so both engines are busy at the same time.
  a.Start(TransferCommands::ReadAll, 1, QStringLiteral("DA220"));
  b.Start(TransferCommands::WriteAll, 1, QStringLiteral("DA220"));
  EXPECT_TRUE(a.engine.Link().TransferBusy);
  EXPECT_TRUE(b.engine.Link().TransferBusy);
  // Only engine a talks here; the checks on b that follow show that a's exchange left b
  // unconfirmed and still on its own command.
  a.Converse(AnsweredBy(controlA));
  EXPECT_EQ(a.engine.Link().LinkKind, 2);
  EXPECT_TRUE(a.engine.Link().KindConfirmed);
  EXPECT_EQ(b.engine.Link().LinkKind, 0);
  EXPECT_FALSE(b.engine.Link().KindConfirmed);
  EXPECT_EQ(b.engine.Link().TransferCommand, TransferCommands::WriteAll);
  EXPECT_NE(b.engine.Link().RunningOp, Operation::None) << "b still waits for its first reply";

  b.Converse(AnsweredBy(controlB));
  EXPECT_EQ(b.engine.Link().LinkKind, 0);
  EXPECT_TRUE(b.engine.Link().KindConfirmed);
  EXPECT_EQ(a.engine.Link().LinkKind, 2);
  EXPECT_EQ(a.engine.Link().TransferCommand, TransferCommands::ReadAll);

  // Escape on one resets only that one.
  a.engine.FormClose();
  // After the reset, a falls back to dialect 0 and is unconfirmed, while b keeps the dialect it
  // confirmed.
  a.engine.ResetLink(1);
  EXPECT_EQ(a.engine.Link().LinkKind, 0);
  EXPECT_FALSE(a.engine.Link().KindConfirmed);
  EXPECT_TRUE(b.engine.Link().KindConfirmed);
}

// A stop while the dialect is still being found forgets the dialect being tried: the next
// command starts again with the first.
TEST(EngineSession, AStopWhileProbingStartsTheNextCommandWithTheFirstDialect) {
  EngineRig rig;
  LoadTable(rig.set, Rows(2));
  rig.Start(TransferCommands::ReadAll);
  // Start sends exactly one frame, the probe in the first dialect, which is kept to compare with
  // the frame sent after the stop.
  ASSERT_EQ(rig.port.sent.size(), 1);
  const QByteArray firstDialect = rig.port.sent[0];
  while (rig.engine.Link().LinkKind == 0 && rig.Running()) rig.Tick();
  ASSERT_TRUE(rig.Running());
  ASSERT_NE(rig.port.sent.back(), firstDialect);
  rig.engine.StopCommand();
  EXPECT_EQ(rig.engine.Link().LinkKind, 0);
  // OKClick closes the stopped command's result before the next Start.
  rig.engine.OKClick();
  const qsizetype before = rig.port.sent.size();
  rig.Start(TransferCommands::ReadAll);
  ASSERT_EQ(rig.port.sent.size(), before + 1);
  // The restarted command's first frame equals the very first probe, so the dialect that was being
  // tried was not kept.
  EXPECT_EQ(rig.port.sent.back(), firstDialect);
}

// Operation numbers come from one table.
struct OperationRow : NamedRow {
  TransferCommands command;
  int kind;
  Operation op;
};

// Compare in dialect 2 maps to ReadAllKind2 and WriteMarked in dialect 1 maps to WriteAllKind1, so
// these share the read-all and write-all operations.
const OperationRow kOperations[] = {
    {"WriteOneDialect0", TransferCommands::WriteOne, 0, Operation::SingleKind0},
    {"ReadOneDialect2", TransferCommands::ReadOne, 2, Operation::Single},
    {"WriteAllDialect0", TransferCommands::WriteAll, 0, Operation::WriteAllKind0},
    {"WriteAllDialect2", TransferCommands::WriteAll, 2, Operation::WriteAllKind2},
    {"ReadAllDialect1", TransferCommands::ReadAll, 1, Operation::ReadAllKind1},
    {"CompareDialect2", TransferCommands::Compare, 2, Operation::ReadAllKind2},
    {"WriteMarkedDialect1", TransferCommands::WriteMarked, 1, Operation::WriteAllKind1},
    {"TakeMarkedDialect0", TransferCommands::TakeMarked, 0, Operation::None},
    {"ReadAllDialect3", TransferCommands::ReadAll, 3, Operation::None},
};

class EngineSessionOperation : public testing::TestWithParam<OperationRow> {};

TEST_P(EngineSessionOperation, OfTheCommandAndDialect) {
  EXPECT_EQ(OperationFor(GetParam().command, GetParam().kind), GetParam().op);
}

// The empty prefix and RowName make each instance's name the row's own name.
INSTANTIATE_TEST_SUITE_P(, EngineSessionOperation, testing::ValuesIn(kOperations), RowName());

TEST(EngineSession, OperationNumbersAndTheirReadsAndDialects) {
  // Fixes the numeric values of two operations; ReadingOf must pair a write-all with the read-all
  // of the same dialect, and KindOfAll gives -1 for Single.
  EXPECT_EQ(int(Operation::WriteAllKind1), 11);
  EXPECT_EQ(int(Operation::ReadAllKind0), 22);
  EXPECT_EQ(ReadingOf(Operation::WriteAllKind2), Operation::ReadAllKind2);
  EXPECT_EQ(ReadingOf(Operation::WriteAllKind0), Operation::ReadAllKind0);
  EXPECT_EQ(KindOfAll(Operation::ReadAllKind1), 1);
  EXPECT_EQ(KindOfAll(Operation::WriteAllKind2), 2);
  EXPECT_EQ(KindOfAll(Operation::Single), -1);
}

using Kind = RowOutcome::Kind;

// Reduces the outcomes to (number, kind) pairs, so a whole list can be checked in one EXPECT_EQ
// without codes or texts.
QList<std::pair<QByteArray, Kind>> Kinds(const QList<RowOutcome>& outcomes) {
  QList<std::pair<QByteArray, Kind>> out;
  for (const RowOutcome& o : outcomes) out.append({o.num, o.kind});
  return out;
}

struct LanguageRow : NamedRow {
  int lang;
};

class EngineSessionOutcomes : public testing::TestWithParam<LanguageRow> {};

// What became of each row is reported as data, whatever the language of the lines.
TEST_P(EngineSessionOutcomes, EachRowsOutcomeAndTheResult) {
  const int lang = GetParam().lang;
  SimBehaviour behaviour = Dialect(2);
  // Row 2 is refused with code 7; this code is checked against Outcomes[1] further down.
  behaviour.refuseNumbers[2] = 7;
  SimResponder control(behaviour);
  HoldRows(control);
  // Values 10 and 30 differ from the PC's 1 and 3, while 002 and 004 keep the values from
  // HoldRows.
  control.setValue("001", 10);
  control.setValue("003", 30);
  EngineRig rig;
  LoadTable(rig.set, Rows(4));
  rig.texts = i18n::TextsFor(lang);
  rig.Assume(2, true);

  rig.Start(TransferCommands::Compare);
  rig.Converse(AnsweredBy(control));
  // A reference, so s reflects each later command's state without being fetched again.
  const TransferEngineState& s = rig.engine.State();
  EXPECT_EQ(s.Result, CommandResult::NotIdentical);
  EXPECT_EQ(Kinds(s.Outcomes), (QList<std::pair<QByteArray, Kind>>{
                                   {"001", Kind::Different}, {"002", Kind::Refused},
                                   {"003", Kind::Different}, {"004", Kind::Same}}));
  EXPECT_EQ(s.Outcomes[1].code, 7);
  // Both texts are five wide and right-justified: 3 becomes "    3" and 30 becomes "   30".
  EXPECT_EQ(s.Outcomes[2].pc, "    3");
  EXPECT_EQ(s.Outcomes[2].control, "   30");
  rig.engine.OKClick();

  rig.Start(TransferCommands::ReadAll);
  rig.Converse(AnsweredBy(control));
  // Read-all still ends Done: the refusal with code 7 is reported for 002 but does not end the
  // command.
  EXPECT_EQ(s.Result, CommandResult::Done);
  EXPECT_EQ(Kinds(s.Outcomes), (QList<std::pair<QByteArray, Kind>>{
                                   {"001", Kind::Read}, {"002", Kind::Refused},
                                   {"003", Kind::Read}, {"004", Kind::Read}}));
  rig.engine.OKClick();

  // Stopped by the control: the refusal ends the command.
  behaviour.refuseNumbers[2] = 4;
  // The changed behaviour is handed to the control again before the write starts.
  control.setBehaviour(behaviour);
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  EXPECT_EQ(s.Result, CommandResult::StoppedByControl);
  ASSERT_EQ(s.Outcomes.size(), 2);
  EXPECT_EQ(s.Outcomes[0].kind, Kind::Written);
  EXPECT_TRUE(s.Outcomes[1].stopsTransfer);
  rig.engine.OKClick();

  // Closed half-way: the row in hand is the stopped one.
  rig.Start(TransferCommands::ReadAll);
  // Closing before any reply arrives leaves 001 as the row in hand, so it is the only outcome.
  rig.view.CloseWindow();
  EXPECT_EQ(s.Result, CommandResult::Stopped);
  EXPECT_EQ(Kinds(s.Outcomes), (QList<std::pair<QByteArray, Kind>>{{"001", Kind::Stopped}}));
}

// Each case runs once with the German (1) and once with the English (2) texts; the expected
// outcomes are the same for both.
INSTANTIATE_TEST_SUITE_P(, EngineSessionOutcomes,
                         testing::Values(LanguageRow{"German", 1}, LanguageRow{"English", 2}), RowName());

}  // namespace
