// The transfer window while the line or the user does something unexpected during a write,
// through the real windows over a pseudo-terminal: a value edited meanwhile is not what goes
// out (the write sends and records what the table held at the click, the edit stays marked
// for the next write); a stop that comes as a surplus ends the write with nothing reported
// written that the line cannot back; an apply after a doubled acceptance reports what the
// read-back found.
#include <QLineEdit>
#include <QPushButton>

#include "support/MainWindowTransferFixture.h"
#include "support/TestRows.h"

namespace {

constexpr int kWaitMs = 30000;

std::vector<Param> Rows5() {
  return {{"101", "  255", "    1"}, {"102", "  255", "    2"}, {"103", "  255", "    3"},
          {"104", "  255", "    4"}, {"105", "  255", "    5"}};
}

class LineTrustWindow : public TransferWindow, public testing::WithParamInterface<int> {
 protected:
  // Rows5 on a control of dialect `d` that holds 0 everywhere, the dialect known.
  SimControl& setUpWrite(SimBehaviour b) {
    b.dialect = GetParam();
    const QByteArray set = MakeSet(ControlFor(GetParam()), Rows5());
    SimControl& control = startControl(b, set);
    for (const char* n : {"101", "102", "103", "104", "105"}) control.setValue(n, 0);
    makeWindows();
    open(set);
    form3->Engine().AssumeLink(GetParam(), true);
    return control;
  }
  QString lastLogRecord() const {
    const QStringList blocks =
        QString::fromUtf8(FileBytes(root.path() + "/log/service.log")).split("\n\n", Qt::SkipEmptyParts);
    return blocks.isEmpty() ? QString() : blocks.last();
  }
};

TEST_P(LineTrustWindow, AValueEditedDuringWriteAllWaitsForTheNextWrite) {
  SimBehaviour b;
  b.delayMs = 100;  // the write is still at 102 when 104 is edited
  SimControl& control = setUpWrite(b);
  form->SpeedButton1->click();
  ASSERT_TRUE(WaitUntil([&] { return numbersSent().contains("102"); }, kWaitMs));
  ASSERT_FALSE(commandEnded());
  form->StringGrid1->SetRow(4);
  form->OpenParam();
  form->AktParWert->setText(QStringLiteral("99"));
  ASSERT_TRUE(form->CloseParam());
  ASSERT_TRUE(WaitUntil([this] { return commandEnded(); }, kWaitMs));
  EXPECT_EQ(control.value("104"), 4) << "the value of the click goes out";
  EXPECT_EQ(form->Set.ParWert[4].trimmed(), "99");
  EXPECT_EQ(cell(4).trimmed(), "99");
  EXPECT_TRUE(form->Set.Edits.Changed(form->Set, 4)) << "the edit is still to be written";
  for (const RowOutcome& o : form3->Engine().State().Outcomes)
    if (o.row == 4) {
      EXPECT_EQ(o.pc.trimmed(), "4") << "recorded as sent";
    }
  const QString log = lastLogRecord();
  EXPECT_TRUE(log.contains("written  104      4")) << log.toStdString();
  EXPECT_FALSE(log.contains("99")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LineTrustWindow, testing::Values(0, 1, 2), DialectName());

class StopWindow : public LineTrustWindow {};

// 101's acceptance comes again when 102's answer could, and the control goes into
// programming mode at 102: the stop comes in 103's place.
TEST_P(StopWindow, AStopThatComesAsASurplusEndsTheWrite) {
  SimBehaviour b;
  b.delayMs = 20;  // 20 ms after the request crossed; the copy 25 ms after the first
  b.twiceNumbers = {{101, 45}};
  b.stopFrom = 102;
  setUpWrite(b);
  run(form->SpeedButton1, kWaitMs);
  EXPECT_EQ(lines(), QStringList{S("STEUERUNG IST IM PROGRAMMIER MODUS!")});
  EXPECT_EQ(form3->Label5->text(), S(" ÜBERTRAGUNGSFEHLER"));
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::StoppedByControl);
  // Nothing went out after the stop: 103's write was out when it came, 104's never.
  EXPECT_FALSE(numbersSent().contains("104")) << numbersSent().join(' ').toStdString();
  const QString log = lastLogRecord();
  for (const char* n : {"101", "102", "103"}) EXPECT_FALSE(log.contains(QStringLiteral("written  ") + n)) << log.toStdString();
  EXPECT_TRUE(log.contains("unsure   101")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, StopWindow, testing::Values(2), DialectName());

class ApplyTrustWindow : public LineTrustWindow {};

// After a compare, 101's acceptance comes again when 102's answer could, and 106 is refused:
// no row is reported written that the control does not hold.
TEST_P(ApplyTrustWindow, ADoubledAcceptanceDoesNotWriteARefusedRow) {
  SimBehaviour b;
  b.dialect = GetParam();  // kept for the behaviour set after the compare
  SimControl& control = openWithThreeDifferences(b.dialect, b);
  run(form->SpeedButton5, kWaitMs);
  ASSERT_EQ(lines().size(), 3);
  b.delayMs = 20;
  b.twiceNumbers = {{101, 45}};
  b.refuseNumbers = {{106, 3}};
  control.setBehaviour(b);
  form3->MarkAllButton->click();
  ASSERT_TRUE(form3->WriteMarkedButton->isEnabled());
  form3->WriteMarkedButton->click();
  ASSERT_TRUE(WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }, kWaitMs));
  EXPECT_EQ(control.value("101"), 10);
  EXPECT_EQ(control.value("102"), 20);
  EXPECT_EQ(control.value("106"), 66);
  for (const RowOutcome& o : form3->Engine().State().Outcomes) {
    if (o.kind != RowOutcome::Kind::Written) continue;
    EXPECT_EQ(control.value(o.num), uint16_t(o.pc.trimmed().toInt())) << "reported written: " << o.num.constData();
  }
  const QString log = lastLogRecord();
  EXPECT_FALSE(log.contains("written  106")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ApplyTrustWindow, testing::Values(0, 1, 2), DialectName());

// A QM52 set against a control that answers as dialect 2: the box says whether the control
// showed its dialect or no reply told, and whether nothing was written or nothing stored; the
// control and the table keep their values.
TEST_F(TransferWindow, TheDialectBoxSaysWhatTheRepliesShowedAndWhatBecameOfTheCommand) {
  const QByteArray set = MakeSet("QM52 V1.0", Rows5());
  SimBehaviour b;
  b.dialect = 2;
  SimControl& control = startControl(b, set);
  for (const char* n : {"101", "102", "103", "104", "105"}) control.setValue(n, 44);
  makeWindows();
  open(set);

  // Every reply, "2C", fits either dialect.
  script.pushButton(0);
  run(form->SpeedButton1, kWaitMs);
  ASSERT_FALSE(dialogs::Log().empty());
  EXPECT_EQ(dialogs::Log().back().title, "Fehler");
  EXPECT_EQ(dialogs::Log().back().text, S("DIALEKT DER STEUERUNG NICHT ERKENNBAR (QM50/QM52)! NICHTS GESCHRIEBEN."));
  for (const char* n : {"101", "102", "103", "104", "105"}) EXPECT_EQ(control.value(n), 44) << n;
  clickOk();

  // 300 comes as three digits: a dialect-2 control.
  control.setValue("103", 300);
  script.pushButton(0);
  run(form->SpeedButton3, kWaitMs);
  EXPECT_EQ(dialogs::Log().back().text, S("STEUERUNG PASST NICHT ZUR DATEI (QM50/QM52)! NICHTS ÜBERNOMMEN."));
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(cell(row).trimmed(), QString::number(row)) << row;
  EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
