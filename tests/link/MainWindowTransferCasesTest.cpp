// Edge cases of transfers and compare through the real windows over a pseudo-terminal:
// silence, refusals, headings, the last row, pieces, closing, unplugging.
#include "support/MainWindowTransferFixture.h"
#include "support/TestRows.h"

namespace {

using Cases = TransferWindow;

std::vector<Param> Numbered(int n, const QByteArray& max = "  255") {
  std::vector<Param> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({QByteArray::number(100 + i), max, QByteArray::number(i).rightJustified(5, ' ')});
  return rows;
}

TEST_F(Cases, SilentLineTriesEachDialectThenSaysNoAnswer) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.silent = true;
  startControl(b, set);
  makeWindows();
  open(set);
  form->StringGrid1->SetRow(1);
  script.pushButton(0);
  form->SpeedButton2->click();
  ASSERT_TRUE(WaitUntil([&] { return !form3->isVisible(); }, 4000));
  const QList<QByteArray> frames = sim->receivedFrames();
  ASSERT_EQ(frames.size(), 3);
  // A write finds the dialect with reads: no write goes out in a dialect never confirmed.
  EXPECT_EQ(HexText(frames[0]), "01 F0 02 50 31 30 31 05");
  EXPECT_EQ(HexText(frames[1]), "01 F0 02 50 46 46 31 30 31 05");
  EXPECT_EQ(HexText(frames[2]), "01 F0 02 50 46 46 31 30 31 05");
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].text, S("STEUERUNG ANTWORTET NICHT"));
  EXPECT_EQ(form3->Engine().Link().LinkKind, 0);
  EXPECT_FALSE(form3->Engine().Link().KindConfirmed);
  EXPECT_FALSE(form3->Engine().Link().TransferBusy);
  EXPECT_TRUE(WaitUntil([&] { return !form3->SerialPort1->Open(); }, 1000));
  EXPECT_TRUE(form->Animation.Timer1->isActive());
}

TEST_F(Cases, RefusedOnceThenAcceptedListsNothing) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.refuseFirstAttempt = true;
  SimControl& control = startControl(b, set);
  for (const char* n : {"101", "102", "104", "105", "106"}) control.setValue(n, 0);
  makeWindows();
  open(set);
  run(form->SpeedButton1);
  // The read that finds the dialect is refused once too.
  EXPECT_EQ(numbersSent(),
            (QByteArrayList{"101", "101", "101", "101", "102", "102", "104", "104", "105", "105", "106", "106"}));
  EXPECT_EQ(control.value("106"), 60);
  EXPECT_EQ(lines(), QStringList());
  EXPECT_FALSE(form3->Panel3->isVisible());
  EXPECT_EQ(form3->Label1->text(), kDone);
}

TEST_F(Cases, SingleParameterRefusedTwiceInDialectZero) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.refuseNumbers = {{102, 0}};
  startControl(b, set);
  makeWindows();
  open(set);
  form->StringGrid1->SetRow(2);
  run(form->SpeedButton2);
  // The read that finds the dialect, then the write: each refused twice.
  EXPECT_EQ(numbersSent(), (QByteArrayList{"102", "102", "102", "102"}));
  EXPECT_EQ(lines(), QStringList{"102 =    20" + Blanks(18) + kNotPresent});
  EXPECT_EQ(form3->Label5->text(), S(" PARAMETER     FEHLER"));
  EXPECT_TRUE(form3->Panel3->isVisible());
  EXPECT_EQ(form3->Label1->text(), "102");
  EXPECT_TRUE(form3->Engine().Link().KindConfirmed);
  EXPECT_EQ(form3->Engine().Link().LinkKind, 0);
}

TEST_F(Cases, HeadingRowsFirstAndTheLastRowIncluded) {
  std::vector<Param> rows = {{".  ", "", ""}, {".  ", "", ""}, {".  ", "", ""}};
  for (const Param& p : Numbered(7)) rows.push_back(p);
  ASSERT_EQ(rows.size(), 10u);  // form->Set.ListEnd 12
  const QByteArray set = MakeSet(ControlFor(0), rows);
  SimControl& control = startControl({}, set);
  for (int i = 1; i <= 7; ++i) control.setValue(QByteArray::number(100 + i), 0);
  makeWindows();
  open(set);
  ASSERT_EQ(form->Set.ListEnd, 12);
  run(form->SpeedButton1);
  EXPECT_EQ(numbersSent(), (QByteArrayList{"101", "101", "102", "103", "104", "105", "106", "107"}));
  EXPECT_EQ(control.value("107"), 7);
  EXPECT_EQ(form3->ProgressBar1->maximum(), 10);
  EXPECT_EQ(form3->ProgressBar1->value(), 0);
}

TEST_F(Cases, CompareFindsADifferenceInTheLastRow) {
  const QByteArray set = MakeSet(ControlFor(0), Numbered(4));
  SimControl& control = startControl({}, set);
  control.setValue("104", 5);
  makeWindows();
  open(set);
  run(form->SpeedButton5);
  EXPECT_EQ(lines(), QStringList{"104" + Dots(26) + "    4" + Dots(18) + "  005"});
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG NICHT IDENTISCH!"));
}

TEST_F(Cases, ReplyInTwoPieces) {
  const QByteArray set = MakeSet(ControlFor(1), FiveRows());
  SimBehaviour b;
  b.dialect = 1;
  b.pieces = 2;
  b.pieceGapMs = 40;
  SimControl& control = startControl(b, set);
  control.setValue("105", 77);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(1, true);
  run(form->SpeedButton3);
  EXPECT_EQ(numbersSent(), (QByteArrayList{"101", "102", "104", "105", "106"}));
  EXPECT_EQ(form->Set.ParWert[5], "  077");
  EXPECT_EQ(form3->Label1->text(), kDone);
}

TEST_F(Cases, DialectTwoReadAllStoresFiveCharacterTexts) {
  const QByteArray set = MakeSet(ControlFor(2), Numbered(4, "65535"));
  SimBehaviour b;
  b.dialect = 2;
  SimControl& control = startControl(b, set);
  const uint16_t values[] = {0, 7, 1500, 65535};
  for (int i = 0; i < 4; ++i) control.setValue(QByteArray::number(101 + i), values[i]);
  makeWindows();
  open(set);
  run(form->SpeedButton3);
  const char* texts[] = {"    0", "    7", " 1500", "65535"};
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(form->Set.ParWert[row], texts[row - 1]);
    EXPECT_EQ(cell(row), texts[row - 1]);
  }
}

TEST_F(Cases, ActivatingTheWindowAgainStartsNothing) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.delayMs = 60;
  startControl(b, set);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(form3->Engine().Link().LinkKind, true);
  form->SpeedButton3->click();
  QApplication::setActiveWindow(form.get());
  QApplication::setActiveWindow(form3);
  form3->FormActivate();
  ASSERT_TRUE(WaitUntil([this] { return commandEnded(); }));
  EXPECT_EQ(numbersSent(), (QByteArrayList{"101", "102", "104", "105", "106"}));
}

TEST_F(Cases, CompareIdenticalThenReadAllStores) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimControl& control = startControl({}, set);
  makeWindows();
  open(set);
  run(form->SpeedButton5);
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG SIND IDENTISCH!"));
  EXPECT_FALSE(form3->Panel3->isVisible());
  EXPECT_EQ(lines(), QStringList());
  clickOk();
  control.setValue("104", 44);
  run(form->SpeedButton3);
  EXPECT_EQ(form->Set.ParWert[4], "  044");
  EXPECT_EQ(cell(4), "  044");
}

TEST_F(Cases, CompareOfSwitchesAndLeadingZeros) {
  const QByteArray set = MakeSet(ControlFor(2), {{"101", "   ON", "  OFF"}, {"102", " 2550", " 0120"}});
  SimBehaviour b;
  b.dialect = 2;
  SimControl& control = startControl(b, set);
  control.setValue("101", 1);
  control.setValue("102", 120);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(2, true);
  run(form->SpeedButton5);
  // Dialect 2 tells the switch as its number; it is listed as its switch text.
  EXPECT_EQ(lines(), QStringList{"101" + Dots(26) + "  OFF" + Dots(18) + "   ON"});
  EXPECT_EQ(form->Set.ParWert[2], " 0120");
}

TEST_F(Cases, SwitchOffAgainstOnInDialectZero) {
  const QByteArray set = MakeSet(ControlFor(0), {{"101", "   ON", "  OFF"}});
  SimControl& control = startControl({}, set);
  control.setValue("101", 1);
  makeWindows();
  open(set);
  run(form->SpeedButton5);
  EXPECT_EQ(lines(), QStringList{"101" + Dots(26) + "  OFF" + Dots(18) + "   ON"});
  EXPECT_EQ(form3->Label5->text(), S(" PARAMETER       PC           STEUERUNG"));
}

TEST_F(Cases, RefusedRowsWithTheirBlankCounts) {
  const QByteArray set = MakeSet(ControlFor(0), {{"101", "   99", "    7"}, {"102", "   99", "   25"},
                                                 {"103", "  255", "  250"}, {"104", " 2550", " 2500"},
                                                 {"105", "  255", "    5"}});
  SimBehaviour b;
  b.refuseNumbers = {{101, 0}, {102, 0}, {103, 0}, {104, 0}};
  startControl(b, set);
  makeWindows();
  open(set);
  run(form->SpeedButton3);
  EXPECT_EQ(lines(), (QStringList{"101 =     7" + Blanks(16) + kNotPresent, "102 =    25" + Blanks(15) + kNotPresent,
                                  "103 =   250" + Blanks(14) + kNotPresent, "104 =  2500" + Blanks(13) + kNotPresent}));
  EXPECT_EQ(form3->Label5->text(), S(" PARAMETER     FEHLER"));
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_TRUE(form3->Panel3->isVisible());
}

TEST_F(Cases, ProgrammingModeAtTheFifthRowStopsWriteAll) {
  const QByteArray set = MakeSet(ControlFor(2), Numbered(8));
  SimBehaviour b;
  b.dialect = 2;
  b.refuseNumbers = {{105, 4}};
  startControl(b, set);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(2, true);
  run(form->SpeedButton1);
  // The stop is honoured on its first arrival: not even the repeat of 105 goes out.
  EXPECT_EQ(numbersSent(), (QByteArrayList{"101", "102", "103", "104", "105"}));
  EXPECT_EQ(lines(), QStringList{S("STEUERUNG IST IM PROGRAMMIER MODUS!")});
  EXPECT_EQ(form3->Label5->text(), S(" ÜBERTRAGUNGSFEHLER"));
  EXPECT_TRUE(form3->Panel3->isVisible());
  EXPECT_TRUE(form3->OK->isVisible());
  RunEventsFor(700);
  EXPECT_EQ(sim->receivedFrames().size(), 5);
}

TEST_F(Cases, UnknownErrorNumberIsNamedAndTheWalkGoesOn) {
  const QByteArray set = MakeSet(ControlFor(2), Numbered(3));
  SimBehaviour b;
  b.dialect = 2;
  b.refuseNumbers = {{102, 10}};
  SimControl& control = startControl(b, set);
  control.setValue("103", 0);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(2, true);
  run(form->SpeedButton1);
  EXPECT_EQ(lines(), QStringList{"102 =     2" + Blanks(16) + "FEHLER 10"});
  EXPECT_EQ(control.value("103"), 3);
  EXPECT_EQ(form3->Label1->text(), kDone);
}

TEST_F(Cases, ValueThatIsNoNumberGetsSixteenBlanksAndNoBox) {
  const QByteArray set = MakeSet(ControlFor(0), {{"101", "  255", "  1,5"}, {"102", "  255", "    2"}});
  SimBehaviour b;
  b.refuseNumbers = {{101, 0}};
  startControl(b, set);
  makeWindows();
  open(set);
  // Read-all: such a value is never sent (see below), but its error line is still built.
  run(form->SpeedButton3);
  EXPECT_EQ(lines(), QStringList{"101 =   1,5" + Blanks(16) + kNotPresent});
  EXPECT_EQ(dialogs::Log().size(), 1u);
}

// "abc" would be sent as 0, and a value above its limit as whatever the conversion makes
// of it: write one and write all send nothing and name every such row.
TEST_F(Cases, ValuesThatCannotBeWrittenAreNotSent) {
  const QByteArray set = MakeSet(ControlFor(0), {{"101", "  255", "  abc"}, {"102", "  255", "  256"},
                                                 {"103", "  255", "    3"}});
  startControl({}, set);
  makeWindows();
  open(set);
  for (QToolButton* button : {form->SpeedButton1, form->SpeedButton2}) {
    dialogs::ClearLog();
    script.pushButton(0);
    form->StringGrid1->SetRow(1);
    button->click();
    ASSERT_EQ(dialogs::Log().size(), 1u);
    EXPECT_EQ(dialogs::Log()[0].title, S("Warnung"));
    EXPECT_EQ(dialogs::Log()[0].text, S("PARAMETERWERT UNZULÄSSIG"));
    EXPECT_TRUE(dialogs::Log()[0].detail.contains("101 = \"  abc\"")) << dialogs::Log()[0].detail.toStdString();
    EXPECT_FALSE(form3->Engine().Link().TransferBusy);
    EXPECT_FALSE(form3->isVisible());
  }
  RunEventsFor(100);
  EXPECT_TRUE(sim->receivedFrames().isEmpty());
  // A row whose value is fine is written as before.
  form->StringGrid1->SetRow(3);
  run(form->SpeedButton2);
  EXPECT_EQ(form3->Label1->text(), kDone);
}

// Values the control would not hold as they stand: a switch spelling that is no switch text
// (sent as 0; the box says which spellings a switch takes), 300 in a row sent unscaled (as
// 44 in a byte), a NUL inside (the digits before it; the box shows it as \x00). Write all
// names each row and sends nothing; with dialect 2 confirmed, 300 fits its 16 bits and is no
// longer named.
struct LinkRow : NamedRow {
  bool dialect2;  // confirmed; else the dialect is not known yet
};

class CasesUnholdable : public Cases, public testing::WithParamInterface<LinkRow> {};

TEST_P(CasesUnholdable, WriteAllNamesValuesTheControlWouldNotHold) {
  const bool dialect2 = GetParam().dialect2;
  const QByteArray nul("  1\0" "2", 5);
  const QByteArray set = MakeSet(ControlFor(1), {{"101", "   ON", " ON"}, {"180", " 2550", "  300"},
                                                 {"102", "  255", nul}, {"103", "  255", "    3"}});
  startControl({}, set);
  makeWindows();
  open(set);
  const QString named101 =
      "101 = \" ON\" (limits 0 .. ON; a switch is written \"   ON\", \"  OFF\", \"  ON\" or \" OFF\")";
  const QString named180 = "180 = \"  300\" (dialect 1 would make it 44)";
  const QString named102 = "102 = \"  1\\x002\" (limits 0 .. 255)";
  form3->Engine().AssumeLink(dialect2 ? 2 : 0, dialect2);
  dialogs::ClearLog();
  script.pushButton(0);
  form->SpeedButton1->click();
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].text, S("PARAMETERWERT UNZULÄSSIG"));
  const QStringList named = dialogs::Log()[0].detail.split('\n');
  const QStringList expected =
      dialect2 ? QStringList{named101, named102} : QStringList{named101, named180, named102};
  EXPECT_EQ(named, expected);
  EXPECT_FALSE(form3->Engine().Link().TransferBusy);
  EXPECT_FALSE(form3->isVisible());
  RunEventsFor(100);
  EXPECT_TRUE(sim->receivedFrames().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, CasesUnholdable,
                         testing::Values(LinkRow{"DialectNotKnown", false}, LinkRow{"Dialect2Confirmed", true}),
                         RowName());

// A value read outside its row's limits is stored as received and shown as such: the value
// cell in the warning colour, with the limits as its tooltip; a value within them is not.
TEST_F(Cases, ValueReadOutsideItsLimitsIsShown) {
  const QByteArray set = MakeSet(ControlFor(2), {{"101", "   15", "    4"}, {"102", "  255", "    7"}});
  SimControl& control = startControl({}, set);
  control.setValue("101", 250);
  control.setValue("102", 200);
  makeWindows();
  open(set);
  run(form->SpeedButton3);
  EXPECT_EQ(form->Set.ParWert[1], "  250");
  EXPECT_EQ(form->StringGrid1->ValueWarning(1), "101 = \"  250\" (limits 0 .. 15)");
  EXPECT_EQ(form->StringGrid1->item(0, 1)->foreground().color(), TStringGrid::kWarningColor);
  EXPECT_TRUE(form->StringGrid1->ValueWarning(2).isEmpty());
  clickOk();
}

TEST_F(Cases, NoParameterRowSendsNothing) {
  const QByteArray set = MakeSet(ControlFor(0), {{".  ", "", ""}, {".  ", "", ""}});
  startControl({}, set);
  makeWindows();
  open(set);
  for (QToolButton* b : {form->SpeedButton1, form->SpeedButton3, form->SpeedButton5}) {
    run(b);
    EXPECT_EQ(form3->Label1->text(), kDone);
    clickOk();
  }
  RunEventsFor(100);
  EXPECT_TRUE(sim->receivedFrames().isEmpty());
}

TEST_F(Cases, ReplyGoesToTheRowOfTheRequest) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.delayMs = 250;
  SimControl& control = startControl(b, set);
  control.setValue("102", 99);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(form3->Engine().Link().LinkKind, true);
  form->StringGrid1->SetRow(2);
  form->SpeedButton4->click();
  form->StringGrid1->SetRow(4);  // a click in the grid while the port opens or the reply is under way
  ASSERT_TRUE(WaitUntil([this] { return commandEnded(); }));
  EXPECT_EQ(form->Set.ParWert[2], "  099");
  EXPECT_EQ(cell(2), "  099");
  EXPECT_EQ(form->Set.ParWert[4], "   40");
  EXPECT_EQ(cell(4), "   40");
}

TEST_F(Cases, ClosingTheWindowEndsTheCommand) {
  const QByteArray set = MakeSet(ControlFor(0), Numbered(8));
  SimBehaviour b;
  b.delayMs = 80;
  startControl(b, set);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(form3->Engine().Link().LinkKind, true);
  form->SpeedButton1->click();
  ASSERT_TRUE(WaitUntil([&] { return sim->receivedFrames().size() >= 2; }));
  form3->close();  // the command stops; the window stays to say so
  EXPECT_EQ(form3->Engine().Link().RunningOp, Operation::None);
  EXPECT_TRUE(form3->isVisible());
  const int sent = int(sim->receivedFrames().size());
  RunEventsFor(1200);
  EXPECT_EQ(sim->receivedFrames().size(), sent);
  form3->close();  // closed once more, it goes
  EXPECT_FALSE(form3->isVisible());
  EXPECT_FALSE(form3->Engine().Link().TransferBusy);
  EXPECT_FALSE(form3->Timer1->isActive());
  EXPECT_TRUE(form->Animation.Timer1->isActive());
  EXPECT_TRUE(WaitUntil([&] { return !form3->SerialPort1->Open(); }, 1000));
  EXPECT_EQ(dialogs::Log().size(), 1u);

  // The next command runs from its start.
  sim->setBehaviour({});
  run(form->SpeedButton1);
  EXPECT_EQ(form3->Label1->text(), kDone);
}

// The control played by the test: bytes in, bytes out, by hand. The window's events run
// while the test waits for the program's bytes.
QByteArray ReadAnswering(const PtyPort& pty, int n, int timeoutMs = 3000) {
  QByteArray got;
  WaitUntil([&] {
    got += pty.Read(n - int(got.size()), 1);
    return got.size() >= n;
  }, timeoutMs);
  return got;
}

TEST_F(Cases, BytesWhileNoCommandRunsAreDropped) {
  PtyPort pty;
  pty.LinkAs(1);
  const QByteArray set = MakeSet(ControlFor(0), Numbered(1));
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(form3->Engine().Link().LinkKind, true);
  form->SpeedButton1->click();
  const QByteArray frame = Hex("01 F0 02 50 31 30 31 3D 30 31 03 AD");  // 101 = 1
  // Each answer once its frame could have crossed the line.
  ASSERT_EQ(HexText(ReadAnswering(pty, 12)), HexText(frame));
  RunEventsFor(20);
  pty.Write(Hex("F0 15"));
  ASSERT_EQ(HexText(ReadAnswering(pty, 12)), HexText(frame));
  RunEventsFor(20);
  pty.Write(Hex("F0 15"));
  ASSERT_TRUE(WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }));
  ASSERT_EQ(lines().size(), 1);
  ASSERT_TRUE(form3->SerialPort1->Open());  // after a refused last row the port stays open

  pty.Write(Hex("F0 15"));
  pty.Write(Hex("01 F0 02 50 31 30 31 3D 30 35 03 A9"));  // 101 holds 5
  RunEventsFor(700);
  EXPECT_EQ(pty.Read(1, 100), QByteArray());
  EXPECT_EQ(form->Set.ParWert[1], "    1");
}

TEST_F(Cases, UnpluggedMidCommandShowsOneErrorAndWorksWhenPluggedBack) {
  const QByteArray set = MakeSet(ControlFor(0), Numbered(3));
  auto pty = std::make_unique<PtyPort>();
  pty->LinkAs(1);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(0, true);
  form->SpeedButton1->click();
  ASSERT_EQ(ReadAnswering(*pty, 12).size(), 12);
  RunEventsFor(20);
  pty->Write(Hex("F0 06"));
  ASSERT_EQ(ReadAnswering(*pty, 12).size(), 12);
  pty->CloseMaster();  // the adapter is pulled out

  script.pushButton(0);
  ASSERT_TRUE(WaitUntil([] { return dialogs::Log().size() == 2; }, 3000));
  // The serial service's own words for the lost device, in the program's error box.
  EXPECT_EQ(dialogs::Log()[1].title, S("Parlix PC Software"));
  EXPECT_EQ(dialogs::Log()[1].text, S("Specified serial port doesn't exist."));
  EXPECT_EQ(form3->Engine().Link().RunningOp, Operation::None);
  RunEventsFor(1200);
  EXPECT_EQ(dialogs::Log().size(), 2u) << "the error is shown once";
  EXPECT_FALSE(form3->Timer1->isActive());
  clickOk();

  // Plugged back in: the same port number works again.
  pty.reset();
  SimControl& control = startControl({}, set);
  for (int i = 1; i <= 3; ++i) control.setValue(QByteArray::number(100 + i), 0);
  run(form->SpeedButton1);
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(control.value("103"), 3);
  EXPECT_EQ(dialogs::Log().size(), 2u);
}

}  // namespace

namespace {

// What scripts/demo shows a person: the demo set against the simulated control.
TEST_F(Cases, DemoSetReadWriteAndCompare) {
  QFile demo(QStringLiteral(PARLIX_DEMO_FILE));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QByteArray set = demo.readAll();
  SimBehaviour b;
  b.dialect = 1;
  SimControl& control = startControl(b, set);
  makeWindows();
  open(set);
  const int rows = form->Set.ParamRowCount();
  ASSERT_GT(rows, 100);

  run(form->SpeedButton3, 20000);
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(form3->Engine().Link().LinkKind, 1);
  EXPECT_EQ(sim->receivedFrames().size(), rows + 1);  // one unanswered dialect-0 attempt
  clickOk();

  run(form->SpeedButton5, 20000);
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG SIND IDENTISCH!"));
  clickOk();

  // A changed value goes out with write-all and is found by the next compare.
  const int row = form->Set.FindEntry("107");
  ASSERT_GT(row, 0);
  form->Set.ParWert[row] = "    5";
  form->StringGrid1->SetCells(1, row, "    5");
  run(form->SpeedButton1, 20000);
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(control.value("107"), 5);
  clickOk();
  control.setValue("107", 2);
  run(form->SpeedButton5, 20000);
  EXPECT_EQ(lines(), QStringList{"107" + Dots(26) + "    5" + Dots(18) + "   02"});
  clickOk();
}

}  // namespace
