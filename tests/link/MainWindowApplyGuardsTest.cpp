// Applying a compare in the transfer window writes only what the user sees: values that can
// be written, to the control that was compared, and the lines show the PC value that went
// out. The real windows over pseudo-terminals to simulated controls.
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "i18n/ui/TForm2.h"
#include "support/MainWindowTransferFixture.h"
#include "support/TestRows.h"

namespace {

class ApplyGuards : public TransferWindow {
 protected:
  // `rows` in dialect 2 on COM1; the control holds `control` (number -> value) instead.
  void compare(const std::vector<Param>& rows, const std::map<QByteArray, int>& control,
               const SimBehaviour& behaviour = Dialect2()) {
    set = MakeSet(ControlFor(2), rows);
    SimControl& c = startControl(behaviour, set);
    for (const auto& [num, value] : control) c.setValue(num, uint16_t(value));
    makeWindows();
    open(set);
    run(form->SpeedButton5);
    ASSERT_EQ(lines().size(), qsizetype(control.size()));
    sent = sim->receivedFrames().size();
  }
  static SimBehaviour Dialect2() {
    SimBehaviour b;
    b.dialect = 2;
    return b;
  }

  // What `control` received since the compare: 'W' or 'R' and the number.
  QByteArrayList framesSince(const SimControl& control, qsizetype from) const {
    QByteArrayList out;
    const QList<QByteArray> raw = control.receivedFrames();
    for (qsizetype i = from; i < raw.size(); ++i)
      out << (raw[i].contains('=') ? "W" : "R") + (raw[i].at(4) == 'F' ? raw[i].mid(6, 3) : raw[i].mid(4, 3));
    return out;
  }
  QByteArrayList framesSinceCompare() const { return framesSince(*sim, sent); }

  void mark(std::initializer_list<int> indexes) {
    form3->ListBox1->clearSelection();
    for (int i : indexes) form3->ListBox1->item(i)->setSelected(true);
  }
  void clickAndWait(QPushButton* button) {
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    button->click();
    EXPECT_TRUE(WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }, 8000))
        << "the command did not end";
  }
  bool applyButtonsShown() const {
    return form3->WriteMarkedButton->isVisible() && form3->TakeMarkedButton->isVisible() &&
           form3->MarkAllButton->isVisible();
  }
  bool settled(int index) const { return !(form3->ListBox1->item(index)->flags() & Qt::ItemIsSelectable); }

  // Types into the value field of `row` and leaves the focus in it.
  void typeValue(int row, const char* text) {
    QApplication::setActiveWindow(form.get());
    form->StringGrid1->SetRow(row);
    form->OpenParam();
    form->AktParWert->setFocus();
    QTest::keyClicks(form->AktParWert, QString::fromLatin1(text));
    ASSERT_EQ(form->focusWidget(), form->AktParWert);
  }

  QString log() const { return QString::fromUtf8(FileBytes(root.path() + "/log/service.log")); }

  QByteArray set;
  qsizetype sent = 0;
};

QString DifferenceText(const char* num, const char* pc, const char* control) {
  return QString::fromLatin1(num) + Dots(26) + pc + Dots(18) + control;
}

// "  abc" would go out as 0 and read back as 0, 20 above the limit 15 as 20; the box names
// both, as write all does, and nothing at all is sent (not even the writable 104).
TEST_F(ApplyGuards, NothingIsSentWhenAMarkedValueCannotBeWritten) {
  compare({{"101", "  255", "  abc"}, {"102", "   15", "   20"}, {"104", "  255", "   40"}},
          {{"101", 5}, {"102", 9}, {"104", 44}});
  const QStringList before = lines();
  script.pushButton(0);
  mark({0, 1, 2});
  form3->WriteMarkedButton->click();

  ASSERT_EQ(dialogs::Log().size(), 2u) << "the open dialog, then the box";
  const dialogs::Request& box = dialogs::Log().back();
  EXPECT_EQ(box.title, "Warnung");
  EXPECT_EQ(box.text, S("PARAMETERWERT UNZULÄSSIG"));
  EXPECT_EQ(box.detail, "101 = \"  abc\" (limits 0 .. 255)\n102 = \"   20\" (limits 0 .. 15)");
  EXPECT_EQ(framesSinceCompare(), QByteArrayList{});
  EXPECT_EQ(lines(), before);
  EXPECT_FALSE(settled(0));
  EXPECT_FALSE(settled(1));
  EXPECT_EQ(sim->value("104"), 44);
  EXPECT_FALSE(log().contains("write-marked"));

  // Without them the writable row goes.
  mark({2});
  clickAndWait(form3->WriteMarkedButton);
  EXPECT_EQ(framesSinceCompare(), (QByteArrayList{"W104", "R104"}));
  EXPECT_EQ(sim->value("104"), 40);
  EXPECT_TRUE(settled(2));
  EXPECT_EQ(script.pending(), 0u);
}

enum class LinkChange { PortChosenInTheOptionsDialog, EscapeOnTheMainWindow };

struct LinkChangeRow : NamedRow {
  LinkChange change;
};

class ApplyGuardsLinkChange : public ApplyGuards, public testing::WithParamInterface<LinkChangeRow> {};

// Compared on COM1; then the link changes. Neither control gets a frame, and the window
// says why the buttons went.
TEST_P(ApplyGuardsLinkChange, EndsTheChanceToApply) {
  // The control on COM2 differs in 101 as well, so a write there would show.
  SimControl other(Dialect2());
  QString error;
  ASSERT_TRUE(other.loadParamFileBytes(MakeSet(ControlFor(2), FiveRows()), &error));
  other.setValue("101", 33);
  ASSERT_TRUE(other.start(2, &error, true)) << error.toStdString();
  compare(FiveRows(), {{"101", 11}});
  mark({0});
  ASSERT_TRUE(applyButtonsShown());
  const QStringList before = lines();

  switch (GetParam().change) {
    case LinkChange::PortChosenInTheOptionsDialog: {
      auto* options = new TForm2(form->Config, form->Texts, form.get());
      script.pushResult(1);
      form->SpeedButton9->click();  // the dialog hands its port choice to the engine
      options->RadioButton7->click();
      EXPECT_EQ(form->Config.ComPort, 2);
      break;
    }
    case LinkChange::EscapeOnTheMainWindow: QTest::keyClick(form->StringGrid1, Qt::Key_Escape); break;
  }
  EXPECT_FALSE(applyButtonsShown());
  EXPECT_EQ(form3->Label1->text(), S(" VERBINDUNG GEÄNDERT: NEU VERGLEICHEN!"));
  EXPECT_TRUE(form3->View().MarkedDifferences().isEmpty());
  form3->WriteMarkedClick();
  form3->TakeMarkedClick();
  RunEventsFor(600);

  EXPECT_EQ(framesSinceCompare(), QByteArrayList{});
  EXPECT_EQ(other.receivedFrames().size(), 0);
  EXPECT_EQ(sim->value("101"), 11);
  EXPECT_EQ(other.value("101"), 33);
  EXPECT_EQ(form->Set.ParWert[1], "   10");
  EXPECT_EQ(lines(), before);
  EXPECT_FALSE(log().contains("write-marked"));
  EXPECT_FALSE(log().contains("take-marked"));
  clickOk();
}

INSTANTIATE_TEST_SUITE_P(
    , ApplyGuardsLinkChange,
    testing::Values(LinkChangeRow{"COM2ChosenInTheOptionsDialog", LinkChange::PortChosenInTheOptionsDialog},
                    LinkChangeRow{"EscapeOnTheMainWindow", LinkChange::EscapeOnTheMainWindow}),
    RowName());

// An apply under way when the port changes stops there: its read-back never goes to the
// control now on the line.
TEST_F(ApplyGuards, APortChangeStopsAnApplyUnderWay) {
  SimControl other(Dialect2());
  QString error;
  ASSERT_TRUE(other.loadParamFileBytes(MakeSet(ControlFor(2), FiveRows()), &error));
  ASSERT_TRUE(other.start(2, &error, true)) << error.toStdString();
  // Slow replies: the change comes while the writes are going out.
  SimBehaviour slow = Dialect2();
  slow.delayMs = 400;
  compare(FiveRows(), {{"101", 11}, {"102", 22}, {"106", 66}}, slow);
  mark({0, 1, 2});
  form3->WriteMarkedButton->click();
  ASSERT_TRUE(WaitUntil([&] { return !framesSinceCompare().isEmpty(); }, 3000));
  form3->Engine().ChoosePort(2);
  const QByteArrayList before = framesSinceCompare();
  EXPECT_TRUE(WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }));
  RunEventsFor(1500);

  EXPECT_EQ(other.receivedFrames().size(), 0);
  EXPECT_EQ(framesSinceCompare(), before) << "nothing more to COM1 either";
  EXPECT_FALSE(before.contains("R101")) << "stopped among the writes";
  EXPECT_TRUE(form3->OK->isVisible());
  EXPECT_FALSE(applyButtonsShown());
  EXPECT_EQ(form3->Label1->text(), S(" VERBINDUNG GEÄNDERT: NEU VERGLEICHEN!"));
  EXPECT_TRUE(log().contains(" write-marked  COM1"));
  EXPECT_TRUE(log().contains("  outcome  stopped before its end"));
  clickOk();
}

struct EditRow : NamedRow {
  bool pending;  // still in the field, else stored with Enter
};

class ApplyGuardsEdited : public ApplyGuards, public testing::WithParamInterface<EditRow> {};

// 101 differs (PC 10, control 11). Changed in the main window after the compare, it is
// written as it stands now, and its line says so before it turns green: stored with Enter,
// or still being typed when the button is clicked.
TEST_P(ApplyGuardsEdited, ALineShowsTheValueThatIsWritten) {
  const bool pending = GetParam().pending;
  compare(FiveRows(), {{"101", 11}, {"102", 22}});
  mark({0});
  typeValue(1, "150");
  if (!pending) QTest::keyClick(form->AktParWert, Qt::Key_Return);
  EXPECT_EQ(form->Set.ParWert[1], pending ? "   10" : "150");

  clickAndWait(form3->WriteMarkedButton);
  EXPECT_EQ(framesSinceCompare(), (QByteArrayList{"W101", "R101"}));
  EXPECT_EQ(sim->value("101"), 150);
  EXPECT_EQ(cell(1), "  150");
  EXPECT_EQ(lines()[0], DifferenceText("101", "150", "   11"));
  EXPECT_TRUE(settled(0));
  EXPECT_TRUE(log().contains("  written  101  150\n")) << log().toStdString();
  clickOk();
}

INSTANTIATE_TEST_SUITE_P(, ApplyGuardsEdited,
                         testing::Values(EditRow{"StoredWithEnter", false}, EditRow{"StillInTheField", true}),
                         RowName());

// Taking the control's value: the line's PC value becomes it, and the picture turns to
// "control to PC" (after a write had shown "PC to control").
TEST_F(ApplyGuards, TakingShowsTheValueTakenAndItsDirection) {
  compare(FiveRows(), {{"101", 11}, {"102", 22}});
  mark({0});
  clickAndWait(form3->WriteMarkedButton);
  ASSERT_TRUE(form3->Panel1->isVisible());
  mark({1});
  form3->TakeMarkedButton->click();

  EXPECT_EQ(framesSinceCompare(), (QByteArrayList{"W101", "R101"}));
  EXPECT_EQ(lines()[1], DifferenceText("102", "   22", "   22"));
  EXPECT_EQ(cell(2), "   22");
  EXPECT_TRUE(settled(1));
  EXPECT_TRUE(form3->Panel2->isVisible());
  EXPECT_FALSE(form3->Panel1->isVisible());
  clickOk();
}

}  // namespace
