// After a compare with differences, the marked lines of the transfer window written to the
// control or taken into the PC: the real windows over a pseudo-terminal to the simulated
// control.
#include <QTest>

#include "i18n/ui/TForm2.h"
#include "support/MainWindowTransferFixture.h"

namespace {

class ApplyWindow : public TransferWindow {
 protected:
  // FiveRows in dialect 2; the control differs in 101, 102 and 106.
  void compareWithThreeDifferences(const QByteArray& cfg = "1\r\n1\r\n1\r\n") {
    openWithThreeDifferences(2, {}, cfg);
    run(form->SpeedButton5);
    ASSERT_EQ(lines().size(), 3);
    sent = sim->receivedFrames().size();
  }

  // What the control received since the compare: 'W' or 'R' and the number.
  QByteArrayList framesSinceCompare() const {
    QByteArrayList out;
    const QByteArrayList frames = numbersSent();
    const QList<QByteArray> raw = sim->receivedFrames();
    for (qsizetype i = sent; i < raw.size(); ++i)
      out << (raw[i].contains('=') ? "W" : "R") + frames[i];
    return out;
  }

  void clickLine(int index, Qt::KeyboardModifiers modifiers = {}) {
    QListWidget* list = form3->ListBox1;
    const QRect r = list->visualItemRect(list->item(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, r.center());
  }
  bool selectable(int index) const {
    return form3->ListBox1->item(index)->flags() & Qt::ItemIsSelectable;
  }
  bool applyButtonsShown() const {
    return form3->WriteMarkedButton->isVisible() && form3->TakeMarkedButton->isVisible() &&
           form3->MarkAllButton->isVisible();
  }
  void clickAndWait(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_TRUE(WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }, 8000)) << "the command did not end";
  }

  qsizetype sent = 0;
};

TEST_F(ApplyWindow, TwoMarkedRowsAreWrittenInTableOrderAndReadBack) {
  compareWithThreeDifferences();
  EXPECT_TRUE(applyButtonsShown());
  EXPECT_FALSE(form3->WriteMarkedButton->isEnabled()) << "nothing marked yet";
  const QStringList before = lines();

  // The mouse: 106 first, then 101 with Ctrl.
  clickLine(2);
  clickLine(0, Qt::ControlModifier);
  EXPECT_EQ(form3->View().MarkedDifferences(), (QList<int>{0, 2}));
  clickAndWait(form3->WriteMarkedButton);

  EXPECT_EQ(framesSinceCompare(), (QByteArrayList{"W101", "W106", "R101", "R106"}));
  EXPECT_EQ(sim->value("101"), 10);
  EXPECT_EQ(sim->value("106"), 60);
  EXPECT_EQ(sim->value("102"), 22);
  EXPECT_EQ(lines(), before) << "the lines stay; the two written ones are shown as done";
  EXPECT_FALSE(selectable(0));
  EXPECT_TRUE(selectable(1));
  EXPECT_FALSE(selectable(2));
  EXPECT_NE(form3->ListBox1->item(0)->foreground(), form3->ListBox1->item(1)->foreground());
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_TRUE(form3->OK->isVisible());
  EXPECT_TRUE(applyButtonsShown()) << "102 is left";
  EXPECT_EQ(form->Set.ParWert[1], "   10") << "the table is not changed";
  const QString dir = qEnvironmentVariable("PARLIX_KEEP_SHOTS");
  if (!dir.isEmpty()) form3->grab().save(dir + QStringLiteral("/transfer-apply-written.png"));
  clickOk();
}

TEST_F(ApplyWindow, TakingOneValueChangesOnlyThatRowAndStoringShowsIt) {
  compareWithThreeDifferences();
  const QStringList grid = {cell(1), cell(2), cell(4), cell(5), cell(6)};

  // The keyboard: the second line, then Shift+Down marks the third as well; Ctrl+Click
  // leaves only the second.
  form3->ListBox1->setFocus();
  clickLine(1);
  QTest::keyClick(form3->ListBox1, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(form3->View().MarkedDifferences(), (QList<int>{1, 2}));
  clickLine(2, Qt::ControlModifier);
  EXPECT_EQ(form3->View().MarkedDifferences(), (QList<int>{1}));
  form3->TakeMarkedButton->click();

  EXPECT_EQ(sim->receivedFrames().size(), sent) << "no frame sent";
  EXPECT_EQ(form->Set.ParWert[2], "   22");
  EXPECT_EQ(cell(2), "   22");
  EXPECT_EQ((QStringList{cell(1), cell(4), cell(5), cell(6)}),
            (QStringList{grid[0], grid[2], grid[3], grid[4]}));
  EXPECT_EQ(form->Set.ParWert[1], "   10");
  EXPECT_EQ(form->Set.ParWert[6], "   60");
  EXPECT_FALSE(selectable(1));
  EXPECT_TRUE(applyButtonsShown()) << "101 and 106 are left";

  // "All" marks what is left; taking them settles every line, and the buttons go.
  form3->MarkAllButton->click();
  EXPECT_EQ(form3->View().MarkedDifferences(), (QList<int>{0, 2}));
  form3->TakeMarkedButton->click();
  EXPECT_FALSE(applyButtonsShown());
  EXPECT_EQ(form->Set.ParWert[1], "   11");
  EXPECT_EQ(form->Set.ParWert[6], "   66");
  clickOk();

  const QString path = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TAKEN.PAR";
  script.pushPath(path);
  form->SpeedButton7->click();
  const QByteArray stored = FileBytes(path);
  for (const char* line : {"AB 101 FUNKTION 101;  255;    0;   11", "AB 102 FUNKTION 102;  255;    0;   22",
                           "AB 104 FUNKTION 104;  255;    0;   40", "AB 106 FUNKTION 106;  255;    0;   66"})
    EXPECT_TRUE(stored.contains(line)) << line << "\n" << stored.toStdString();
}

TEST_F(ApplyWindow, ARefusedWriteListsItsErrorAndKeepsItsDifference) {
  compareWithThreeDifferences();
  SimBehaviour b;
  b.dialect = 2;
  b.refuseNumbers = {{101, 3}};
  sim->setBehaviour(b);
  const QStringList before = lines();

  QTest::keyClick(form3->ListBox1, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form3->View().MarkedDifferences(), (QList<int>{0, 1, 2}));
  clickLine(2, Qt::ControlModifier);
  clickAndWait(form3->WriteMarkedButton);

  EXPECT_EQ(framesSinceCompare(), (QByteArrayList{"W101", "W101", "W102", "R102"}));
  EXPECT_EQ(lines(), before + QStringList{"101 =    10" + Blanks(15) + S("PARAMETERWERT ZU GROSS")});
  EXPECT_TRUE(selectable(0)) << "101 keeps its difference line";
  EXPECT_FALSE(selectable(1));
  EXPECT_TRUE(selectable(2));
  EXPECT_FALSE(selectable(3)) << "an error line is not marked";
  EXPECT_EQ(form3->Label5->text(), S(" PARAMETER     FEHLER"));
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(sim->value("101"), 11);
  EXPECT_EQ(sim->value("102"), 20);
  EXPECT_TRUE(applyButtonsShown());
}

TEST_F(ApplyWindow, ButtonsOnlyAfterACompareWithDifferences) {
  const QByteArray same = MakeSet(ControlFor(2), FiveRows());
  SimBehaviour b;
  b.dialect = 2;
  startControl(b, same);
  makeWindows();
  open(same);
  run(form->SpeedButton5);
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG SIND IDENTISCH!"));
  EXPECT_FALSE(applyButtonsShown());
  clickOk();
  sim->setValue("104", 44);
  form->StringGrid1->SetRow(4);
  run(form->SpeedButton4);  // a read of the row that differs: no compare, no buttons
  EXPECT_FALSE(applyButtonsShown());
  clickOk();
}

// Captions and hints follow the language at the window's activation: a language chosen in
// the options dialog while the window is open leaves all of its texts in one language until
// the next command begins.
TEST_F(ApplyWindow, TextsFollowTheLanguage) {
  compareWithThreeDifferences("5\r\n1\r\n1\r\n");
  EXPECT_EQ(form3->WriteMarkedButton->text(), S(" COMPUTADORA -> CONTROL "));
  EXPECT_EQ(form3->TakeMarkedButton->toolTip(), S(" PARÁMETROS MARCADOS DEL CONTROL -> COMPUTADORA "));
  const QString heading = form3->Label5->text();
  (new TForm2(form->Config, form->Texts, form.get()))->RadioButton3Click();
  EXPECT_EQ(form3->WriteMarkedButton->text(), S(" COMPUTADORA -> CONTROL "));
  EXPECT_EQ(form3->MarkAllButton->text(), S(" TODOS "));
  EXPECT_EQ(form3->Label5->text(), heading);
  // Writing the marked lines begins a command: everything in the language now chosen.
  clickLine(0);
  clickAndWait(form3->WriteMarkedButton);
  EXPECT_EQ(form3->MarkAllButton->toolTip(), S(" MARQUER TOUTES LES DIFFÉRENCES "));
  EXPECT_EQ(form3->Label1->text(), S(" TRANSMISSION DE DONNÉES TERMINÉE"));
}

// The window as the user sees it after a compare with two lines marked, in German and in
// Italian (the longest captions). PARLIX_KEEP_SHOTS=DIR keeps the pictures.
TEST_F(ApplyWindow, Picture) {
  for (const char* cfg : {"1\r\n1\r\n1\r\n", "4\r\n1\r\n1\r\n"}) {
    compareWithThreeDifferences(cfg);
    clickLine(0);
    clickLine(2, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QImage shot = form3->grab().toImage();
    EXPECT_EQ(shot.height(), form3->height());
    EXPECT_GT(form3->WriteMarkedButton->geometry().bottom(), form3->ListBox1->mapTo(form3, QPoint(0, form3->ListBox1->height())).y());
    EXPECT_LT(form3->WriteMarkedButton->geometry().bottom(), form3->OK->geometry().top());
    const QString dir = qEnvironmentVariable("PARLIX_KEEP_SHOTS");
    if (!dir.isEmpty()) shot.save(dir + QStringLiteral("/transfer-apply-%1.png").arg(cfg[0]));
    clickOk();
    TearDown();
    SetUp();
  }
}

}  // namespace
