// A value still being typed in the main window's value field when a toolbar or transfer
// button is clicked: it is stored first, exactly as leaving the field stores it, so that
// the command works with the value the user sees. The real windows over a pseudo-terminal
// to the simulated control.
#include <QLineEdit>
#include <QTest>

#include "support/MainWindowTransferFixture.h"
#include "support/TestRows.h"

namespace {

class PendingEdit : public TransferWindow {
 protected:
  // FiveRows in dialect 2 on COM1; the control holds the same values.
  void SetUpWindows() {
    set = MakeSet(ControlFor(2), FiveRows());
    SimBehaviour b;
    b.dialect = 2;
    startControl(b, set);
    makeWindows();
    open(set);
    sent = sim->receivedFrames().size();
  }
  // Types into a field of row 1 and leaves the focus in it.
  void typeInto(QLineEdit* field, const char* text) {
    QApplication::setActiveWindow(form.get());
    form->StringGrid1->SetRow(1);
    form->OpenParam();
    field->setFocus();
    QTest::keyClicks(field, QString::fromLatin1(text));
    ASSERT_EQ(form->focusWidget(), field);
  }

  QByteArray set;
  qsizetype sent = 0;
};

// What shows that the button took the value in the field.
enum class Took { WrittenToTheControl, ComparedLine, StoredFile, Nothing };

struct ButtonRow : NamedRow {
  QToolButton* TForm1::*button;
  Took took;
};

class PendingEditButton : public PendingEdit, public testing::WithParamInterface<ButtonRow> {};

TEST_P(PendingEditButton, ActsOnTheValueInTheField) {
  const ButtonRow& c = GetParam();
  const QString stored = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "STORED.PAR";
  SetUpWindows();
  typeInto(form->AktParWert, "200");
  if (c.button == &TForm1::SpeedButton7) script.pushPath(stored);
  const bool transfer = c.button != &TForm1::SpeedButton7 && c.button != &TForm1::SpeedButton8;
  if (transfer)
    run(form.get()->*c.button);
  else
    (form.get()->*c.button)->click();
  EXPECT_EQ(form->Set.ParWert[1].trimmed(), "200");
  EXPECT_EQ(cell(1), "  200");
  switch (c.took) {
    case Took::WrittenToTheControl: EXPECT_EQ(sim->value("101"), 200); break;
    case Took::ComparedLine:
      EXPECT_EQ(lines(), QStringList{"101" + Dots(26) + "200" + Dots(18) + "   10"});
      break;
    case Took::StoredFile:
      EXPECT_TRUE(FileBytes(stored).contains("AB 101 FUNKTION 101;  255;    0;  200\r\n"));
      break;
    case Took::Nothing: break;
  }
  EXPECT_EQ(script.pending(), 0u);
  if (transfer) clickOk();
}

INSTANTIATE_TEST_SUITE_P(, PendingEditButton,
                         testing::Values(ButtonRow{"WriteSelected", &TForm1::SpeedButton2, Took::WrittenToTheControl},
                                         ButtonRow{"WriteAll", &TForm1::SpeedButton1, Took::WrittenToTheControl},
                                         ButtonRow{"Compare", &TForm1::SpeedButton5, Took::ComparedLine},
                                         ButtonRow{"Store", &TForm1::SpeedButton7, Took::StoredFile},
                                         ButtonRow{"Print", &TForm1::SpeedButton8, Took::Nothing}),
                         RowName());

// Out of limits: the box, the field emptied, and the command does not run.
TEST_F(PendingEdit, ARefusedValueStopsTheButton) {
  SetUpWindows();
  typeInto(form->AktParWert, "300");
  script.pushButton(0);
  form->SpeedButton2->click();
  RunEventsFor(600);
  ASSERT_EQ(dialogs::Log().size(), 2u) << "the open dialog, then the box";
  EXPECT_EQ(dialogs::Log().back().text, S(" PARAMETERWERT UNZULÄSSIG"));
  EXPECT_FALSE(form3->isVisible());
  EXPECT_EQ(sim->receivedFrames().size(), sent);
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  EXPECT_EQ(form->Set.ParWert[1], "   10");
  EXPECT_EQ(sim->value("101"), 10);
}

// The comment field likewise; and a value read into the row empties the value field, so
// that leaving it later cannot bring the typed value back over the one read.
TEST_F(PendingEdit, CommentAndAReadOfTheRow) {
  SetUpWindows();
  typeInto(form->KundeParam, "NEU");
  script.pushPath(platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "C.PAR");
  form->SpeedButton7->click();
  EXPECT_EQ(form->Set.ParKommentar[1], "NEU");

  sim->setValue("101", 77);
  typeInto(form->AktParWert, "200");
  run(form->SpeedButton4);  // read selected
  clickOk();
  EXPECT_EQ(cell(1), "   77");
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  QApplication::setActiveWindow(form.get());
  form->StringGrid1->setFocus();
  EXPECT_EQ(form->Set.ParWert[1], "   77");
  EXPECT_EQ(cell(1), "   77");
}

}  // namespace
