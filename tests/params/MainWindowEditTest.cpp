// Editing the selected entry in a real main window: keys and mouse clicks as a user gives
// them, dialogs answered by the script.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "MainWindowParamsFixture.h"
#include "link/ui/TForm3.h"
#include "params/SelectEntry.h"
#include "params/TypeAhead.h"
#include "platform/Cp850.h"
#include "serial/SerialPort.h"
#include "support/ParamFixtures.h"
#include "support/PtyPort.h"

namespace {

// The warning text a refused value brings, leading blank included.
const QString kOutOfLimits = QString::fromUtf8(" PARAMETERWERT UNZULÄSSIG");
// Grid header colour while a type-ahead search runs.
const QColor kRed(255, 0, 0);
// Grid header colour the tests expect when no search is running.
const QColor kSearchOver(80, 116, 211);

// Limits 10..20 on 101, a heading, 112 limited by the value of 111, a switch, and 120,
// 125 and 130 (the last row) for the search.
const QByteArray kEditSet =
    Crlf({"AB 101 NADELPOSITION;   20;   10;   15", "AB .   ANTRIEB;     ;     ;",
          "AB 111 MAXIMALDREHZAHL; 3000;    0; 2500", "AB 112 DREHZAHL; #111;    0; 1000",
          "AB 102 SOFTSTART;   ON;  OFF;  OFF", "AB 120 FADENSPANNUNG;  100;    0;   50",
          "AB 125 FADENW\x8e" "CHTER;  100;    0;   60", "AB 130 LETZTER;  100;    0;   70",
          "MX-2000 V1.3", "#", "k1", "", "k3", "k4", "k5", "k6", "k7", "k8", "#end", "%", "m",
          "%end"});

class EditTest : public ParamWindowTest {
 protected:
  void SetUp() override {
    ParamWindowTest::SetUp();
    // Each test starts with an empty type-ahead search, so the first digits typed in the grid
    // begin a new one.
    form->TypeAhead.Search = {};
    openSet("EDIT.PAR", kEditSet);
  }

  // Selects a row by mouse and types a value into the value field.
  void typeValue(int row, const QString& value) {
    // No Enter here: each caller leaves the field its own way (Enter, a click on the grid,
    // Escape).
    clickRow(row);
    clickInto(form->AktParWert);
    type(value);
  }
  // The header colour is how the tests see whether a search is running.
  QColor header() const { return form->StringGrid1->FixedColor(); }
  QWidget* focused() const { return QApplication::focusWidget(); }
};

TEST_F(EditTest, NumericValueWithinBothLimitsIsStoredAndOthersAreRefused) {
  struct Case {
    const char* typed;
    bool refused;
    const char* cell;
    const char* wert;
  };
  // The cases run in order on row 1, whose limits are 10..20. The refused ones keep the opened "
  // 15". An accepted value is stored as typed while the cell pads it to five characters. The empty
  // input keeps what the row holds by then, the "15" of the case before.
  const Case cases[] = {
      {"9", true, "   15", "   15"},  {"21", true, "   15", "   15"}, {"7", true, "   15", "   15"},
      {"10", false, "   10", "10"},   {"20", false, "   20", "20"},   {"15", false, "   15", "15"},
      {"", false, "   15", "15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs::ClearLog();
    // Answers the warning's only button; queued only for the cases that expect one.
    if (c.refused) script.pushButton(0);
    typeValue(1, c.typed);
    press(Qt::Key_Return);
    EXPECT_EQ(cell(1), c.cell);
    EXPECT_EQ(form->Set.ParWert[1], c.wert);
    // Focus goes on to the comment field whether the value was taken or refused.
    EXPECT_EQ(focused(), form->KundeParam);
    if (c.refused) {
      ASSERT_EQ(dialogs::Log().size(), 1u);
      EXPECT_EQ(dialogs::Log()[0].title, "Warnung");
      EXPECT_EQ(dialogs::Log()[0].text, kOutOfLimits);
      EXPECT_TRUE(form->AktParWert->text().isEmpty());
    } else {
      EXPECT_TRUE(dialogs::Log().empty());
    }
  }
}

// Row 4 (112) is limited by the value of 111, 2500 as opened: 2600 is refused and " 1000" stays;
// once 111 is 2800, 2600 is taken and 2801 is refused, two warnings in all.
TEST_F(EditTest, HashLimitFollowsTheValueOfTheReferencedParameter) {
  script.pushButton(0);
  typeValue(4, "2600");
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[4], " 1000");
  ASSERT_EQ(dialogs::Log().size(), 1u);

  typeValue(3, "2800");
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[3], "2800");
  typeValue(4, "2600");
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[4], "2600");
  EXPECT_EQ(cell(4), " 2600");
  script.pushButton(0);
  typeValue(4, "2801");
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[4], "2600");
  EXPECT_EQ(dialogs::Log().size(), 2u);
}

// Row 5 is an ON/OFF entry; typed letters show in capitals and the cell pads the value to four
// characters.
TEST_F(EditTest, SwitchEntryTakesOnAndOffAndKeepsItsValueOtherwise) {
  clickRow(5);
  EXPECT_TRUE(form->Entry.OnOffParam);
  clickInto(form->AktParWert);
  type("on");
  EXPECT_EQ(form->AktParWert->text(), "ON");
  press(Qt::Key_Return);
  EXPECT_EQ(cell(5), "  ON");
  EXPECT_EQ(form->Set.ParWert[5], "  ON");

  // "of" is neither word, so the row keeps its value without a warning.
  typeValue(5, "of");
  press(Qt::Key_Return);
  EXPECT_EQ(cell(5), "  ON");
  EXPECT_EQ(form->Set.ParWert[5], "  ON");

  typeValue(5, "off");
  press(Qt::Key_Return);
  EXPECT_EQ(cell(5), " OFF");
  EXPECT_EQ(form->Set.ParWert[5], " OFF");
  // Round the fields again without selecting the row anew (the field keeps its text until
  // then): a typo keeps OFF, the value the row has now, not the one it had when selected.
  press(Qt::Key_Return);
  press(Qt::Key_Return);
  ASSERT_EQ(focused(), form->AktParWert);
  EXPECT_EQ(form->AktParWert->text(), "OFF");
  form->AktParWert->selectAll();
  press(Qt::Key_Backspace);
  type("xy");
  press(Qt::Key_Return);
  EXPECT_EQ(cell(5), " OFF");
  EXPECT_EQ(form->Set.ParWert[5], " OFF");
  // Going round the fields with Enter leaves the comment as it was.
  EXPECT_EQ(form->Set.ParKommentar[5], "k5");
  // Digits are no letters.
  typeValue(5, "12");
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  EXPECT_TRUE(dialogs::Log().empty());
}

// Row 2 is a heading: the strip is emptied, anything typed there is not stored and two Enters
// bring focus back to the grid.
TEST_F(EditTest, HeadingRowEmptiesTheStripAndStoresNothing) {
  clickRow(2);
  EXPECT_TRUE(form->AktParNum->text().isEmpty());
  EXPECT_TRUE(form->AktParMin->text().isEmpty());
  EXPECT_TRUE(form->KundeParam->text().isEmpty());
  clickInto(form->AktParWert);
  type("5");
  press(Qt::Key_Return);
  type("NOTIZ");
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), form->StringGrid1);
  EXPECT_TRUE(cell(2).isEmpty());
  EXPECT_TRUE(form->Set.ParWert[2].isEmpty());
  EXPECT_TRUE(form->Set.ParKommentar[2].isEmpty());
  EXPECT_TRUE(dialogs::Log().empty());
}

TEST_F(EditTest, EnterWalksValueFieldCommentFieldAndGrid) {
  clickRow(6);
  EXPECT_EQ(focused(), form->StringGrid1);
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), form->AktParWert);
  // The field is empty after a row is selected, so the typed digits are the whole value.
  EXPECT_FALSE(form->AktParWert->hasSelectedText());
  type("75");
  press(Qt::Key_Enter);  // the keypad's Enter as well
  EXPECT_EQ(focused(), form->KundeParam);
  EXPECT_EQ(form->Set.ParWert[6], "75");
  EXPECT_EQ(cell(6), "   75");
  press(Qt::Key_End);
  type(" geprüft");
  press(Qt::Key_Return);
  EXPECT_EQ(focused(), form->StringGrid1);
  // The comment is stored in code page 850 bytes, one byte for the ü.
  EXPECT_EQ(form->Set.ParKommentar[6], "k6 gepr\x81" "ft");
  EXPECT_EQ(form->StringGrid1->Row(), 6);
  // Tab goes the same way round.
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), form->AktParWert);
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), form->KundeParam);
}

// A click on another row first stores the field for the row being edited, then selects the clicked
// row and fills the strip from it.
TEST_F(EditTest, LeavingAFieldByClickingTheGridStoresForTheRowBeingEdited) {
  typeValue(1, "12");
  clickRow(6);
  EXPECT_EQ(form->Set.ParWert[1], "12");
  EXPECT_EQ(cell(1), "   12");
  EXPECT_EQ(cell(6), "   50");
  EXPECT_EQ(form->StringGrid1->Row(), 6);
  EXPECT_EQ(form->AktParNum->text(), "120");

  clickInto(form->KundeParam);
  press(Qt::Key_End);
  type(" neu");
  clickRow(7);
  EXPECT_EQ(form->Set.ParKommentar[6], "k6 neu");
  EXPECT_EQ(form->Set.ParKommentar[7], "k7");
  EXPECT_EQ(form->KundeParam->text(), "k7");

  // A refused value: the message, then the click's row.
  script.pushButton(0);
  // 99 is above 101's limit of 20: the warning comes, 12 stays and the clicked row 3 is still
  // selected.
  typeValue(1, "99");
  clickRow(3);
  EXPECT_EQ(form->Set.ParWert[1], "12");
  EXPECT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(form->StringGrid1->Row(), 3);
}

// Row 2 is the heading, so the number field empties there; PageDown from row 3 ends on the last
// entry, row 8, whose limits show as min / max, each padded to five.
TEST_F(EditTest, ArrowAndPageKeysSelectRows) {
  clickRow(1);
  press(Qt::Key_Down);
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  EXPECT_TRUE(form->AktParNum->text().isEmpty());
  press(Qt::Key_Down);
  EXPECT_EQ(form->AktParNum->text(), "111");
  EXPECT_EQ(form->KundeParam->text(), "k3");
  press(Qt::Key_PageDown);
  EXPECT_EQ(form->StringGrid1->Row(), 8);
  EXPECT_EQ(form->AktParNum->text(), "130");
  EXPECT_EQ(form->AktParMin->text(), "    0 /   100");
}

TEST_F(EditTest, TypingANumberInTheGridSearchesIt) {
  struct Case {
    const char* keys;
    int row;
  };
  // Each case starts on row 4. Where the digits match no number, the row found before stays
  // selected: "127" ends on 120's row 6 and "9" leaves row 4.
  const Case cases[] = {{"125", 7}, {"127", 6}, {"9", 4}, {"130", 8}, {"111", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    clickRow(4);
    type(c.keys);
    EXPECT_EQ(form->StringGrid1->Row(), c.row);
    EXPECT_EQ(header(), kSearchOver);
    EXPECT_EQ(focused(), form->StringGrid1);
  }
  EXPECT_EQ(form->AktParNum->text(), "111");
  // While a search runs the header is red and the 3-second timer runs.
  type("1");
  EXPECT_EQ(header(), kRed);
  EXPECT_TRUE(form->TypeAhead.Timer2->isActive());
  EXPECT_EQ(form->TypeAhead.Timer2->interval(), 3000);
  EXPECT_TRUE(dialogs::Log().empty());
}

TEST_F(EditTest, SearchEndsThreeSecondsAfterItsFirstKey) {
  clickRow(4);
  type("11");
  EXPECT_EQ(form->StringGrid1->Row(), 3);
  EXPECT_EQ(header(), kRed);
  // Waits up to 6 s for the timer to end the search begun by "11".
  ASSERT_TRUE(WaitUntil([&] { return !form->TypeAhead.Timer2->isActive(); }, 6000));
  EXPECT_EQ(header(), kSearchOver);
  // Without the timer this would be "111".
  type("1");
  // The new "1" starts a fresh search and finds 101 on row 1.
  EXPECT_EQ(form->StringGrid1->Row(), 1);
}

TEST_F(EditTest, CommentFieldTakesOnlyWhatCodePage850Holds) {
  clickRow(1);
  clickInto(form->KundeParam);
  press(Qt::Key_End);
  // The comment field drops what code page 850 has no place for (€, 中) and keeps ü and ½, on a
  // paste as when typing.
  type(QString::fromUtf8("€ü中½"));
  EXPECT_EQ(form->KundeParam->text(), QString::fromUtf8("k1ü½"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8(" a€b中c"));
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->KundeParam->text(), QString::fromUtf8("k1ü½ abc"));
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParKommentar[1], "k1\x81\xab abc");

  // Typing stops at 60 characters.
  clickRow(3);
  clickInto(form->KundeParam);
  press(Qt::Key_End);
  type(QString("x").repeated(70));
  EXPECT_EQ(form->KundeParam->text().size(), 60);
  press(Qt::Key_Return);
  // 60 characters: "k3" plus 58 of the 70 typed.
  EXPECT_EQ(form->Set.ParKommentar[3], "k3" + QByteArray(58, 'x'));
}

TEST_F(EditTest, EscapeSelectsRowOneAndResetsTheLink) {
  PtyPort com1;
  // A pseudo-terminal stands for COM1, so the transfer window opened here has a port to use.
  com1.LinkAs(1);
  form->Config.ComPort = 1;
  auto* f3 = new TForm3(form->Config, form->Texts, form->Set, form.get());
  f3->Engine().AssumeLink(2, true);
  typeValue(3, "12");
  // Escape off row 1 drops the value typed on row 3 (its stored value stays " 2500"), selects row
  // 1 and resets the transfer window's link state.
  press(Qt::Key_Escape);
  EXPECT_EQ(form->StringGrid1->Row(), 1);
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  EXPECT_EQ(form->AktParNum->text(), "101");
  EXPECT_EQ(form->Set.ParWert[3], " 2500");
  EXPECT_EQ(f3->Engine().Link().LinkKind, 0);
  EXPECT_FALSE(f3->Engine().Link().KindConfirmed);
  EXPECT_EQ(f3->Engine().Link().RunningOp, Operation::None);
  // On row 1 the typed text stays.
  typeValue(1, "12");
  press(Qt::Key_Escape);
  EXPECT_EQ(form->AktParWert->text(), "12");
  EXPECT_EQ(focused(), form->AktParWert);
  EXPECT_TRUE(dialogs::Log().empty());
}

TEST_F(EditTest, EscapeReopensThePortOfTheSettings) {
  PtyPort com1, com2;
  com1.LinkAs(1);
  com2.LinkAs(2);
  form->Config.ComPort = 1;
  auto* transfer = new TForm3(form->Config, form->Texts, form->Set, form.get());
  // Waits until the transfer window has opened COM1 itself, before closing it and switching the
  // settings to COM2.
  ASSERT_TRUE(WaitUntil([&] { return transfer->SerialPort1->Open(); }));
  transfer->SerialPort1->SetOpen(false);
  form->Config.ComPort = 2;
  clickRow(4);
  // Escape opens the port the settings name now, 2, rather than the one closed.
  press(Qt::Key_Escape);
  EXPECT_TRUE(transfer->SerialPort1->Open());
  EXPECT_EQ(transfer->SerialPort1->ComNumber(), 2);
  EXPECT_TRUE(dialogs::Log().empty());
  transfer->SerialPort1->SetOpen(false);
}

TEST_F(EditTest, EscapeWithTheDeviceMissingReportsItAndEditingGoesOn) {
  PtyPort com1;
  com1.LinkAs(1);
  form->Config.ComPort = 1;
  auto* transfer = new TForm3(form->Config, form->Texts, form->Set, form.get());
  transfer->SerialPort1->SetOpen(false);
  // COM3 is made a missing device: Escape brings the port's message, the port stays closed, and
  // editing row 1 works on afterwards.
  LinkMissing(3);
  form->Config.ComPort = 3;
  script.pushButton(0);
  clickRow(4);
  press(Qt::Key_Escape);
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].title, "Parlix PC Software");
  EXPECT_EQ(dialogs::Log()[0].text, "Specified serial port doesn't exist.");
  EXPECT_FALSE(transfer->SerialPort1->Open());
  EXPECT_EQ(form->StringGrid1->Row(), 1);
  typeValue(1, "11");
  press(Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[1], "11");
  EXPECT_EQ(focused(), form->KundeParam);
}

}  // namespace
