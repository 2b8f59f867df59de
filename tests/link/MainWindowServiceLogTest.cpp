// The service log of the transfer window: the buttons of the real main window over a
// pseudo-terminal to the simulated control, and the records they leave in the data root.
#include "support/MainWindowTransferFixture.h"

namespace {

class ServiceLogWindow : public TransferWindow {
 protected:
  QString logPath() const { return root.path() + "/log/service.log"; }
  // The records as text blocks, the first line of each cut after its date and time.
  QStringList records() const {
    QStringList out;
    for (const QString& block : QString::fromUtf8(FileBytes(logPath())).split("\n\n", Qt::SkipEmptyParts))
      out << block.section(' ', 3);  // after date, time and zone
    return out;
  }
};

TEST_F(ServiceLogWindow, WriteOneReadAllAndCompareAreRecordedWithTheirValues) {
  const QByteArray set = MakeSet("DA220 V2.1", FiveRows());
  SimBehaviour b;
  b.dialect = 2;
  SimControl& control = startControl(b, set);
  control.setValue("101", 11);
  control.setValue("102", 22);
  makeWindows();
  open(set);
  EXPECT_FALSE(QFile::exists(logPath()));

  form->StringGrid1->SetRow(1);
  run(form->SpeedButton2);  // write the selected parameter
  clickOk();
  run(form->SpeedButton3);  // read all
  clickOk();
  control.setValue("106", 77);
  run(form->SpeedButton5);  // compare
  clickOk();
  ASSERT_EQ(control.value("101"), 10);

  const QString file = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TEST.PAR";
  const QString head = "  COM1 = " + control.devicePath() + "  dialect %1  (window)\n  file     " + file +
                       "\n  control  DA220 V2.1\n";
  // The read-all and the compare name the snapshot each left.
  const QStringList kept = QDir(root.path() + "/snapshots").entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(kept.size(), 2);
  const QString snapshot = "  snapshot " + root.path() + "/snapshots/%1\n";
  EXPECT_EQ(records(), (QStringList{
                           " write" + head.arg("0 -> 2") + "  written  101     10\n" + S("  outcome  DATENÜBERTRAGUNG BEENDET"),
                           " read-all" + head.arg(2) + snapshot.arg(kept[0]) +
                               "  read     101     10 ->    10\n"
                               "  read     102     20 ->    22\n"
                               "  read     104     40 ->    40\n"
                               "  read     105     50 ->    50\n"
                               "  read     106     60 ->    60\n" +
                               S("  outcome  DATENÜBERTRAGUNG BEENDET"),
                           " compare" + head.arg(2) + snapshot.arg(kept[1]) +
                               "  differs  106  PC    60  control    77\n" +
                               "  outcome  PC + STEUERUNG NICHT IDENTISCH!",
                       }));
  EXPECT_EQ(dialogs::Log().size(), 1u) << "only the open dialog";
}

TEST_F(ServiceLogWindow, AnUnwritableLogShowsOneMessageAndTheTransfersComplete) {
  const QByteArray set = MakeSet("DA220 V2.1", FiveRows());
  SimBehaviour b;
  b.dialect = 2;
  SimControl& control = startControl(b, set);
  control.setValue("102", 22);
  makeWindows();
  open(set);
  ASSERT_TRUE(PutFile(root.path() + "/log", "a file where the folder belongs"));

  script.pushButton(0);
  run(form->SpeedButton3);
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_EQ(cell(2), "   22");
  ASSERT_TRUE(WaitUntil([] { return dialogs::Log().size() == 2; }, 2000));
  EXPECT_EQ(dialogs::Log().back().text,
            "The service log " + logPath() + " cannot be written: Not a directory.");
  EXPECT_EQ(dialogs::Log().back().title, "Parlix PC Software");
  clickOk();

  run(form->SpeedButton5);
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG SIND IDENTISCH!"));
  QApplication::processEvents();
  EXPECT_EQ(dialogs::Log().size(), 2u) << "reported once per run";
  EXPECT_EQ(script.pending(), 0u);
  clickOk();
}

}  // namespace
