// Whole commands against the simulated control's responder: every command in every dialect,
// the walk over the rows, and the results of refusals along the way.
#include <gtest/gtest.h>

#include "EngineRig.h"
#include "sim/SimRequests.h"
#include "sim/SimResponder.h"
#include "support/TestRows.h"

namespace {

// The control name passed to Start for each dialect index, used by the parametrised tests that
// start with a named control.
const char* const kControlOf[3] = {"DA220", "QM52 V1.0", "DA220"};

// The value text a read stores for byte-sized limit 255 (kinds 0, 1) or a 16-bit value.
QByteArray ReadText(int dialect, int v) {
  // In dialect 2 the value is padded with blanks to five characters, so 44 gives "   44"; in the
  // other dialects it is two blanks and three zero-padded digits, so 44 gives "  044" and 255
  // gives "  255".
  if (dialect == 2) return QByteArray::number(v).rightJustified(5, ' ');
  return "  " + QByteArray::number(v).rightJustified(3, '0');
}

// Rows 001..006 with a heading in row 3: five parameter rows.
std::vector<Row> SixRows() {
  // Each row holds a number, the limit text and the value text; the value is ten times the row,
  // which the WriteAll case checks on the control.
  return {{"001", "  255", "   10"}, {"002", "  255", "   20"}, Heading(),
          {"004", "  255", "   40"}, {"005", "  255", "   50"}, {"006", "  255", "   60"}};
}
// The rows that carry parameters, skipping the heading in row 3.
const int kParamRows[] = {1, 2, 4, 5, 6};


class EveryCommand : public ::testing::TestWithParam<CommandCase> {};

// For each command in each dialect, the engine is started on a table whose values differ from the
// control's, so every command leaves a trace that tells it apart from the others.
TEST_P(EveryCommand, RunsToItsEndFindingTheDialect) {
  const auto [command, dialect] = GetParam();
  EngineRig rig;
  LoadTable(rig.set, SixRows());
  SimBehaviour b;
  b.dialect = dialect;
  SimResponder control(b);
  // The control holds 1, 2, 4, 5, 6 times 11; row 5 agrees with the table in a compare.
  for (int row : kParamRows) control.setValue(rig.set.ParNum[row], uint16_t(row == 5 ? 50 : row * 11));

  // Starting with the control's name for this dialect, the link kind must end up as the dialect
  // and be marked confirmed.
  rig.Start(command, 4, QString::fromLatin1(kControlOf[dialect]));
  rig.Converse(AnsweredBy(control));

  EXPECT_EQ(rig.engine.Link().LinkKind, dialect);
  EXPECT_TRUE(rig.engine.Link().KindConfirmed);
  EXPECT_EQ(rig.view.noAnswers, 0);
  EXPECT_TRUE(rig.view.ok);
  EXPECT_FALSE(rig.port.open);

  switch (command) {
    case TransferCommands::WriteOne:
      // WriteOne sends only row 4: the control takes the table's 40, and row 1 keeps the control's
      // 11.
      EXPECT_EQ(control.value("004"), 40);
      EXPECT_EQ(control.value("001"), 11);
      break;
    case TransferCommands::ReadOne:
      // ReadOne fetches row 4's 44 in the dialect's text form, and row 1 keeps its table text.
      EXPECT_EQ(rig.set.ParWert[4], ReadText(dialect, 44));
      EXPECT_EQ(rig.set.ParWert[1], "   10");
      break;
    case TransferCommands::WriteAll:
      // Each parameter row gets its table value, row times ten; the progress bar's maximum of 6
      // counts the heading row as well.
      for (int row : kParamRows) EXPECT_EQ(control.value(rig.set.ParNum[row]), row * 10) << row;
      EXPECT_EQ(rig.view.progressMax, 6);
      break;
    case TransferCommands::ReadAll:
      for (int row : kParamRows) {
        // Row 5 reads 50 and the others read row times 11, and each stored text is also shown in
        // that row's cell.
        EXPECT_EQ(rig.set.ParWert[row], ReadText(dialect, row == 5 ? 50 : row * 11)) << row;
        EXPECT_EQ(rig.view.cells[row], rig.set.ParWert[row]) << row;
      }
      break;
    case TransferCommands::Compare: {
      QStringList expected;
      for (int row : kParamRows) {
        if (row == 5) continue;
        // A compare line is the number, 26 dots, the table text, 18 dots and the control's text,
        // so row 1 in dialect 0 reads "001", dots, "   10", dots and "  011"; row 5 matches and
        // gets no line.
        expected << QString::fromLatin1(rig.set.ParNum[row] + QByteArray(26, '.') + rig.set.ParWert[row] + QByteArray(18, '.') +
                                        ReadText(dialect, row * 11));
      }
      EXPECT_EQ(rig.view.lines, expected);
      EXPECT_EQ(rig.view.status, QString::fromUtf8(" PC + STEUERUNG NICHT IDENTISCH!"));
      // A compare never writes what it read into the table.
      EXPECT_EQ(rig.set.ParWert[1], "   10");
      break;
    }
    default: FAIL() << "no such case";
  }
  // Every command other than Compare ends with the finished status and no error lines.
  if (command != TransferCommands::Compare) {
    EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
    EXPECT_TRUE(rig.view.lines.isEmpty());
  }
}

// One instance for each case from AllCommandCases, named by CommandCaseName.
INSTANTIATE_TEST_SUITE_P(Engine, EveryCommand, ::testing::ValuesIn(AllCommandCases()), CommandCaseName);

TEST(TransferWalk, TenRowsAreAllWrittenAndTheBarReachesTen) {
  EngineRig rig;
  LoadTable(rig.set, Rows(10));
  ASSERT_EQ(rig.set.ListEnd, 12);
  // Taking the current kind as confirmed means no detection frames go out, so each sent frame is
  // one row's write.
  rig.engine.AssumeLink(rig.engine.Link().LinkKind, true);
  SimResponder control;
  for (int row = 1; row <= 10; ++row) control.setValue(rig.set.ParNum[row], 0);
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  // Ten rows give exactly ten frames, one per row, with no repeats.
  ASSERT_EQ(rig.port.sent.size(), 10);
  EXPECT_EQ(rig.port.sent.last(), Hex("01 F0 02 50 30 31 30 3D 30 41 03 DC"));  // 010 = 10
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(control.value(rig.set.ParNum[row]), row) << row;
  EXPECT_EQ(rig.view.progressMin, 0);
  EXPECT_EQ(rig.view.progressMax, 10);
  // The bar steps from 0 once per row up to 10 and is set back to 0 at the end.
  EXPECT_EQ(rig.view.progressSeen, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
}

TEST(TransferWalk, ProgrammingModeAtTheFifthRowStopsWriteAll) {
  EngineRig rig;
  LoadTable(rig.set, Rows(8));
  rig.engine.AssumeLink(2, true);
  SimBehaviour b;
  b.dialect = 2;
  // A refusal of kind 4 on the fifth number, which the engine reports as programming mode.
  b.refuseNumbers = {{5, 4}};
  SimResponder control(b);
  for (int row = 1; row <= 8; ++row) control.setValue(rig.set.ParNum[row], 0);
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  // Rows 1 to 5, nothing after: not even the repeat that another refusal would get.
  ASSERT_EQ(rig.port.sent.size(), 5);
  EXPECT_EQ(rig.port.sent[4], Hex("01 F0 02 50 46 46 30 30 35 3D 30 30 30 35 03 AC"));  // 005 = 5
  EXPECT_EQ(rig.view.lines, QStringList{QString::fromUtf8("STEUERUNG IST IM PROGRAMMIER MODUS!")});
  EXPECT_EQ(rig.view.heading, QString::fromUtf8(" ÜBERTRAGUNGSFEHLER"));
  EXPECT_TRUE(rig.view.panel);
  EXPECT_TRUE(rig.view.ok);
  // Row 6 is never written, so the control keeps the 0 it was given.
  EXPECT_EQ(control.value("006"), 0);
}

// No dialect is assumed here, so the default behaviour of dialect 0 answers.
TEST(TransferWalk, ReadAllInDialectZeroListsTwoRefusedRows) {
  EngineRig rig;
  LoadTable(rig.set, Rows(5));
  SimBehaviour b;
  b.refuseNumbers = {{2, 0}, {4, 0}};
  SimResponder control(b);
  for (int row = 1; row <= 5; ++row) control.setValue(rig.set.ParNum[row], uint16_t(100 + row));
  rig.Start(TransferCommands::ReadAll);
  rig.Converse(AnsweredBy(control));
  const QString blanks(16, QLatin1Char(' '));
  // An error line is the number, " = ", the table text, 16 blanks and the message.
  EXPECT_EQ(rig.view.lines, (QStringList{"002 =     2" + blanks + "PARAMETER NICHT VORHANDEN",
                                         "004 =     4" + blanks + "PARAMETER NICHT VORHANDEN"}));
  EXPECT_EQ(rig.view.heading, QString::fromUtf8(" PARAMETER     FEHLER"));
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_TRUE(rig.view.panel);
  // A row that is not refused is stored in dialect 0 form, so 105 becomes "  105".
  EXPECT_EQ(rig.set.ParWert[5], "  105");
  // A refused row keeps the text it had in the table.
  EXPECT_EQ(rig.set.ParWert[4], "    4");
}

TEST(TransferWalk, RefusedOnceEachFrameIsRepeatedWithinItsInterval) {
  EngineRig rig;
  LoadTable(rig.set, Rows(4));
  rig.engine.AssumeLink(rig.engine.Link().LinkKind, true);
  SimBehaviour b;
  // Each frame is refused once and accepted when it is repeated.
  b.refuseFirstAttempt = true;
  SimResponder control(b);
  for (int row = 1; row <= 4; ++row) control.setValue(rig.set.ParNum[row], 0);
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  ASSERT_EQ(rig.port.sent.size(), 8);
  // Frames come in pairs, the repeat identical to the first send.
  for (int i = 0; i < 8; i += 2) EXPECT_EQ(rig.port.sent[i], rig.port.sent[i + 1]);
  // One interval per frame, and the quiet wait after the last answer.
  EXPECT_EQ(rig.timer.freshStarts - rig.timer.quietWaits, 4);
  EXPECT_EQ(rig.timer.quietWaits, 1);
  EXPECT_TRUE(rig.view.lines.isEmpty());
  EXPECT_FALSE(rig.view.panel);
}

TEST(TransferWalk, DialectTwoReadAllStoresFiveCharacterTexts) {
  EngineRig rig;
  LoadTable(rig.set, Rows(4));
  rig.engine.AssumeLink(2, true);
  SimBehaviour b;
  b.dialect = 2;
  SimResponder control(b);
  const uint16_t values[] = {0, 7, 1500, 65535};
  for (int row = 1; row <= 4; ++row) control.setValue(rig.set.ParNum[row], values[row - 1]);
  rig.Start(TransferCommands::ReadAll);
  rig.Converse(AnsweredBy(control));
  const QByteArray texts[] = {"    0", "    7", " 1500", "65535"};
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(rig.set.ParWert[row], texts[row - 1]);
    EXPECT_EQ(rig.view.cells[row], texts[row - 1]);
  }
}

// A compare that finds no difference opens no panel; OKClick then clears TransferBusy so the next
// command may start.
TEST(TransferWalk, IdenticalCompareThenReadAllStoresTheValues) {
  EngineRig rig;
  LoadTable(rig.set, Rows(3));
  rig.engine.AssumeLink(rig.engine.Link().LinkKind, true);
  SimResponder control;
  for (int row = 1; row <= 3; ++row) control.setValue(rig.set.ParNum[row], uint16_t(row));
  rig.Start(TransferCommands::Compare);
  rig.Converse(AnsweredBy(control));
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" PC + STEUERUNG SIND IDENTISCH!"));
  EXPECT_FALSE(rig.view.panel);
  EXPECT_TRUE(rig.view.lines.isEmpty());
  rig.engine.OKClick();
  ASSERT_FALSE(rig.engine.Link().TransferBusy);

  // Only row 2 changes on the control, so the read that follows must take 200 rather than keep
  // what the compare saw.
  control.setValue("002", 200);
  rig.Start(TransferCommands::ReadAll);
  rig.Converse(AnsweredBy(control));
  EXPECT_EQ(rig.set.ParWert[2], "  200");
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
}

TEST(TransferWalk, ErrorsOfOneCommandAreNotHeadedInTheNext) {
  EngineRig rig;
  LoadTable(rig.set, Rows(3));
  rig.engine.AssumeLink(rig.engine.Link().LinkKind, true);
  SimBehaviour b;
  b.refuseNumbers = {{3, 0}};
  SimResponder control(b);
  for (int row = 1; row <= 3; ++row) control.setValue(rig.set.ParNum[row], 1);
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  ASSERT_EQ(rig.view.lines.size(), 1);
  rig.engine.OKClick();

  // With an empty behaviour nothing is refused, and clearing the heading by hand shows whether the
  // second run sets one again.
  control.setBehaviour({});
  rig.view.heading.clear();
  rig.Start(TransferCommands::WriteAll);
  rig.Converse(AnsweredBy(control));
  EXPECT_TRUE(rig.view.lines.isEmpty());
  EXPECT_FALSE(rig.view.panel);
  EXPECT_TRUE(rig.view.heading.isEmpty());
}

// Resetting in the middle of a WriteAll drops the link back to kind 0, unconfirmed, with no
// running operation, stops the timer and reopens the port on the given number.
TEST(TransferWalk, EscapeResetsTheLinkAndReopensThePort) {
  EngineRig rig;
  LoadTable(rig.set, Rows(3));
  rig.engine.AssumeLink(2, true);
  rig.Start(TransferCommands::WriteAll);
  ASSERT_TRUE(rig.timer.running);
  rig.engine.ResetLink(3);
  EXPECT_EQ(rig.engine.Link().LinkKind, 0);
  EXPECT_FALSE(rig.engine.Link().KindConfirmed);
  EXPECT_EQ(rig.engine.Link().RunningOp, Operation::None);
  EXPECT_FALSE(rig.timer.running);
  EXPECT_TRUE(rig.port.open);
  EXPECT_EQ(rig.port.comNumber, 3);
  // An answer that arrives after the reset draws no further frame; only the frame sent by Start is
  // on record.
  rig.Answer(Hex("01 FF 02 24"));
  EXPECT_EQ(rig.port.sent.size(), 1);
}

// When the port cannot be opened, ResetLink throws std::runtime_error and leaves the link at kind
// 0 with the port closed.
TEST(TransferWalk, EscapeOnAPortThatCannotOpenRaises) {
  EngineRig rig;
  rig.port.gone = true;
  EXPECT_THROW(rig.engine.ResetLink(1), std::runtime_error);
  EXPECT_EQ(rig.engine.Link().LinkKind, 0);
  EXPECT_FALSE(rig.port.open);
}

TEST(TransferWalk, ErrorLineOfAValueThatIsNoNumberHasSixteenBlanks) {
  EngineRig rig;
  LoadTable(rig.set, {{"100", "  255", " 1,5A"}});
  rig.engine.AssumeLink(rig.engine.Link().LinkKind, true);
  rig.Start(TransferCommands::WriteAll);
  // The same answer comes to the frame and to its repeat, and only then is the row listed.
  rig.Answer(Hex("F0 15"));
  rig.Answer(Hex("F0 15"));
  EXPECT_EQ(rig.view.lines, QStringList{"100 =  1,5A" + QString(16, QLatin1Char(' ')) + "PARAMETER NICHT VORHANDEN"});
  // Refusals count as answers, not as missing ones.
  EXPECT_EQ(rig.view.noAnswers, 0);
}

// NamedRow supplies the name used by DialectRowName, and the command says which walk to run.
struct WalkCommand : NamedRow {
  TransferCommands command;
};

class RestOfAWholeReply : public testing::TestWithParam<std::tuple<int, WalkCommand>> {};

// At line speed the control's whole frame is still arriving when its first bytes have been
// recognised and the next request has gone out: the rest of it stands in front of the next
// reply. That reply must count at once, not after a time-out and a repeat.
TEST_P(RestOfAWholeReply, InFrontOfTheNextCostsNoRepeat) {
  const auto& [dialect, walk] = GetParam();
  const TransferCommands command = walk.command;
  EngineRig rig;
  LoadTable(rig.set, Rows(5));
  rig.engine.AssumeLink(dialect, true);
  SimBehaviour behaviour;
  behaviour.dialect = dialect;
  SimResponder control(behaviour);
  for (int row = 1; row <= 5; ++row) control.setValue(rig.set.ParNum[row], 100 + row);
  rig.Start(command, 1, QString::fromLatin1(kControlOf[dialect]));
  QByteArray tail;
  // The loop drives the engine by hand instead of through Converse, so each reply can be split
  // between two deliveries.
  while (rig.Running()) {
    const QList<QByteArray> frames = rig.NewFrames();
    // With all five frames sent and nothing new, the held-back rest is delivered and a tick lets
    // the quiet wait run out.
    if (frames.isEmpty() && rig.port.sent.size() == 5) {
      // The quiet wait after the last acceptance: its rest comes, then nothing.
      rig.Answer(tail);
      tail.clear();
      rig.Tick();
      continue;
    }
    // Exactly one new frame per pass; a second frame would be a repeat caused by the split.
    ASSERT_EQ(frames.size(), 1) << "a frame was repeated or none was sent";
    const std::optional<QByteArray> reply = AnsweredBy(control)(frames.back());
    ASSERT_TRUE(reply.has_value());
    // An acceptance counts after four bytes; a value reply only when it is whole.
    const int head = command == TransferCommands::WriteAll ? 4 : int(reply->size());
    rig.Answer(tail + reply->left(head));
    // The rest is held back and delivered in front of the next reply.
    tail = reply->mid(head);
  }
  // Five frames for five rows means no reply was lost to the split.
  EXPECT_EQ(rig.port.sent.size(), 5);
  EXPECT_TRUE(rig.view.lines.isEmpty()) << rig.view.lines.join('|').toStdString();
  EXPECT_EQ(rig.view.status, QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"));
}

// Four instances: dialects 1 and 2, each with WriteAll and ReadAll.
INSTANTIATE_TEST_SUITE_P(, RestOfAWholeReply,
                         testing::Combine(testing::Values(1, 2),
                                          testing::Values(WalkCommand{"WriteAll", TransferCommands::WriteAll},
                                                          WalkCommand{"ReadAll", TransferCommands::ReadAll})),
                         DialectRowName());

}  // namespace
