// The five transfer buttons of the real main window and the real transfer window, over a
// pseudo-terminal to the simulated control; dialogs are answered by the script.
#include "support/MainWindowTransferFixture.h"

namespace {

// ---- every command in every dialect, the dialect found by trial ----


class EveryCommand : public TransferWindow, public ::testing::WithParamInterface<CommandCase> {};

// Maps each command to the main window button that starts it. Any value not listed, Compare
// included, gets SpeedButton5.
QToolButton* ButtonOf(TForm1& f, TransferCommands command) {
  switch (command) {
    case TransferCommands::WriteOne: return f.SpeedButton2;
    case TransferCommands::ReadOne: return f.SpeedButton4;
    case TransferCommands::WriteAll: return f.SpeedButton1;
    case TransferCommands::ReadAll: return f.SpeedButton3;
    default: return f.SpeedButton5;
  }
}

// Runs each command in each dialect with row 2 selected. The single-row commands therefore work on
// parameter 102, while the all-row commands walk every row and meet the control's three differing
// rows.
TEST_P(EveryCommand, RunsOverTheLine) {
  const auto [command, dialect] = GetParam();
  // The control differs from the file in rows 1, 2 and 6.
  SimControl& control = openWithThreeDifferences(dialect);
  form->StringGrid1->SetRow(2);

  run(ButtonOf(*form, command));
  EXPECT_TRUE(form3->isVisible());
  EXPECT_EQ(form3->windowTitle(), S("DATENÜBERTRAGUNG"));
  EXPECT_EQ(form3->Engine().Link().LinkKind, dialect);
  EXPECT_TRUE(form3->Engine().Link().KindConfirmed);
  EXPECT_TRUE(form3->OK->isVisible());
  // Index 0 of the log is the file-open dialog, so any warning or error from the command would add
  // a second entry.
  EXPECT_TRUE(dialogs::Log().size() == 1) << "only the open dialog";
  // Writes show Panel1, while reads and compare show Panel2. These two lines expect exactly one of
  // them to be visible.
  EXPECT_EQ(form3->Panel1->isVisible(), command == TransferCommands::WriteOne || command == TransferCommands::WriteAll);
  EXPECT_EQ(form3->Panel2->isVisible(), !(command == TransferCommands::WriteOne || command == TransferCommands::WriteAll));
  // Dialect 0 is tried first.
  EXPECT_NE(control.receivedFrames().first().at(4), 'F');

  // Renders a value the way the control reports it. Dialect 2 right-justifies to five characters,
  // and the other dialects give two blanks and three zero-padded digits. For example, 22 becomes "
  // 22" in dialect 2 and "  022" in dialects 0 and 1.
  const auto byteText = [&](int v) {
    return dialect == 2 ? QByteArray::number(v).rightJustified(5, ' ') : "  " + QByteArray::number(v).rightJustified(3, '0');
  };
  switch (command) {
    case TransferCommands::WriteOne:
      EXPECT_EQ(control.value("102"), 20);
      EXPECT_EQ(control.value("101"), 11);
      break;
    case TransferCommands::ReadOne:
      // Only the selected row takes the control's value. Row 1 keeps the file's "   10" although
      // the control holds 11.
      EXPECT_EQ(form->Set.ParWert[2], byteText(22));
      EXPECT_EQ(cell(2), QString::fromLatin1(byteText(22)));
      EXPECT_EQ(form->Set.ParWert[1], "   10");
      break;
    case TransferCommands::WriteAll:
      for (const auto& [n, v] : {std::pair<const char*, int>{"101", 10}, {"102", 20}, {"104", 40}, {"105", 50}, {"106", 60}})
        EXPECT_EQ(control.value(n), v) << n;
      // The progress bar counts all six rows, including the heading at row 3, though only five
      // values are written.
      EXPECT_EQ(form3->ProgressBar1->maximum(), 6);
      EXPECT_FALSE(form->Animation.Timer1->isActive());  // until the window closes
      break;
    case TransferCommands::ReadAll:
      EXPECT_EQ(form->Set.ParWert[1], byteText(11));
      EXPECT_EQ(form->Set.ParWert[6], byteText(66));
      EXPECT_EQ(form->Set.ParWert[4], byteText(40));
      EXPECT_EQ(cell(6), QString::fromLatin1(byteText(66)));
      break;
    case TransferCommands::Compare:
      // Only rows 1, 2 and 6 differ. Each is listed as number, 26 dots, file value, 18 dots,
      // control value.
      EXPECT_EQ(lines(), (QStringList{"101" + Dots(26) + "   10" + Dots(18) + byteText(11),
                                      "102" + Dots(26) + "   20" + Dots(18) + byteText(22),
                                      "106" + Dots(26) + "   60" + Dots(18) + byteText(66)}));
      EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG NICHT IDENTISCH!"));
      EXPECT_EQ(form3->Label5->text(), S(" PARAMETER       PC           STEUERUNG"));
      EXPECT_TRUE(form3->Panel3->isVisible());
      // Compare leaves the file's values untouched, as row 1 shows.
      EXPECT_EQ(form->Set.ParWert[1], "   10");
      EXPECT_EQ(cell(1), QString("   10"));
      break;
    default: FAIL() << "no such case";
  }
  // Every command except compare ends with the done text and no result panel.
  if (command != TransferCommands::Compare) {
    EXPECT_EQ(form3->Label1->text(), kDone);
    EXPECT_FALSE(form3->Panel3->isVisible());
  }
  clickOk();
  // Closing with OK restarts the main window's animation, which write-all keeps stopped while its
  // window is open.
  EXPECT_TRUE(form->Animation.Timer1->isActive());
  // A close asked for inside the port's handler finishes just after it.
  EXPECT_TRUE(WaitUntil([&] { return !form3->SerialPort1->Open(); }, 1000));
}

INSTANTIATE_TEST_SUITE_P(Line, EveryCommand, ::testing::ValuesIn(AllCommandCases()), CommandCaseName);

// ---- the buttons' checks, in their order ----

TEST_F(TransferWindow, WithoutAFileEveryButtonSaysSo) {
  PtyPort line;  // COM1 is this machine's own, not the test's, without a link
  line.LinkAs(1);
  makeWindows();
  for (QToolButton* b : {form->SpeedButton1, form->SpeedButton2, form->SpeedButton3, form->SpeedButton4,
                         form->SpeedButton5}) {
    script.pushButton(0);
    b->click();
    EXPECT_FALSE(form3->isVisible());
  }
  // Each of the five buttons stops at the missing file with one error box and never shows the
  // transfer window.
  ASSERT_EQ(dialogs::Log().size(), 5u);
  for (const dialogs::Request& r : dialogs::Log()) {
    EXPECT_EQ(r.text, S("KEINE DATEI GELADEN!"));
    EXPECT_EQ(r.title, S("Fehler"));
  }
  EXPECT_EQ(form3->Engine().Link().TransferCommand, TransferCommands::None);
}

TEST_F(TransferWindow, SingleParameterButtonsNeedAParameterRow) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  startControl({}, set);
  makeWindows();
  open(set);
  form->StringGrid1->SetRow(3);  // the heading
  script.pushButton(0);
  form->SpeedButton2->click();
  script.pushButton(0);
  form->SpeedButton4->click();
  // Three entries: the open dialog first, then one refusal for each single-row button.
  ASSERT_EQ(dialogs::Log().size(), 3u);
  EXPECT_EQ(dialogs::Log()[1].text, S("KEIN PARAMETER AUSGEWÄHLT!"));
  EXPECT_EQ(dialogs::Log()[2].text, S("KEIN PARAMETER AUSGEWÄHLT!"));
  EXPECT_FALSE(form3->isVisible());
  EXPECT_TRUE(sim->receivedFrames().isEmpty());

  // The all-parameter commands do not look at the selection.
  run(form->SpeedButton3);
  EXPECT_EQ(form3->Label1->text(), kDone);
}

TEST_F(TransferWindow, ButtonsDoNothingWhileACommandRuns) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimBehaviour b;
  b.delayMs = 100;
  startControl(b, set);
  makeWindows();
  open(set);
  // With the link assumed confirmed in its current dialect, read-all sends each number once,
  // without a dialect trial, as the frame list below checks.
  form3->Engine().AssumeLink(form3->Engine().Link().LinkKind, true);
  form->SpeedButton3->click();  // read all
  // Busy already holds when the click returns. The 100 ms reply delay keeps the read running while
  // the next two clicks arrive.
  ASSERT_TRUE(form3->Busy());
  form->SpeedButton1->click();
  form->SpeedButton2->click();
  ASSERT_TRUE(WaitUntil([this] { return !form3->Connecting(); }));
  EXPECT_EQ(form3->Engine().Link().TransferCommand, TransferCommands::ReadAll);
  EXPECT_TRUE(form->Animation.Timer1->isActive());
  ASSERT_TRUE(WaitUntil([this] { return commandEnded(); }));
  EXPECT_EQ(numbersSent(), (QByteArrayList{"101", "102", "104", "105", "106"}));
  // Only the open dialog is logged, so the ignored clicks raised no box.
  EXPECT_EQ(dialogs::Log().size(), 1u);
  // Still open with its result: the buttons wait for it to close.
  form->SpeedButton1->click();
  // The result window is still up, so this click is ignored as well and the recorded command stays
  // ReadAll.
  EXPECT_EQ(form3->Engine().Link().TransferCommand, TransferCommands::ReadAll);
  clickOk();
}

TEST_F(TransferWindow, CaptionAndResultTextsFollowTheLanguage) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  startControl({}, set);
  // With this configuration text the captions come out in English, as the assertions below expect.
  makeWindows("2\r\n1\r\n1\r\n");
  open(set);
  run(form->SpeedButton1);
  EXPECT_EQ(form3->windowTitle(), S("DATA TRANSMISSION"));
  EXPECT_EQ(form3->Label1->text(), S(" DATA TRANSMISSION COMPLETED"));
  clickOk();

  // The language is changed between two runs without recreating the windows, and the next
  // command's texts follow the new value.
  form->Config.Sprache = 5;  // as the options dialog leaves it
  run(form->SpeedButton5);
  EXPECT_EQ(form3->windowTitle(), S("TRANSFERENCIA DE DATOS"));
  EXPECT_EQ(form3->Label1->text(), S("¡COMPUTADORA + CONTROL SON IDENTICOS!"));
  clickOk();
}

}  // namespace
