// parlix-cli stores what the window stores: the same set read from the same control, once
// through the window and its store button, once through `parlix-cli read-all`.
#include <QProcess>

#include "support/MainWindowTransferFixture.h"
#include "support/TestRows.h"

namespace {

// Comments (one of them long), a memo with code page 850 text, a heading, a switch.
QByteArray RichSet(const QByteArray& control) {
  return Crlf({"AB .   GRUPPE;     ;     ;",
               "AB 101 WERT A;  255;    0;   10",
               "AB 102 SCHALTER;   ON;  OFF;   ON",
               "AB 103 WERT C;  255;    0;   30",
               "AB 104 WERT D;  255;    0;   40",
               control, "#", "", "KOMMENTAR ZU 101",
               "EIN SEHR LANGER KOMMENTAR, DER DIE SECHZIG ZEICHEN DES EINGABEFELDES DEUTLICH \x9A" "BERSCHREITET",
               "", "", "#end", "%", "Nadel gepr\x81" "ft", "", "Spannung 3", "%end"});
}

class CliMatchesWindow : public TransferWindow, public testing::WithParamInterface<int> {};

TEST_P(CliMatchesWindow, ReadAllStoresTheSameBytesAsTheWindow) {
  const int dialect = GetParam();
  const QByteArray set = RichSet(ControlFor(dialect));
  SimBehaviour b;
  b.dialect = dialect;
  SimControl& control = startControl(b, set);
  control.setValue("101", 11);
  control.setValue("102", 0);
  control.setValue("104", 44);
  makeWindows();
  open(set);

  run(form->SpeedButton3);
  ASSERT_EQ(form3->Label1->text(), kDone);
  clickOk();
  const QString byWindow = root.path() + QStringLiteral("/window%1.par").arg(dialect);
  script.pushPath(byWindow);
  form->SpeedButton7->click();
  ASSERT_TRUE(QFile::exists(byWindow));
  // The window lets go of the port when its command ends (a close asked for inside the
  // port's handler completes right after it).
  ASSERT_TRUE(WaitUntil([&] { return !form3->SerialPort1->Open(); }, 3000));

  const QString byTool = root.path() + QStringLiteral("/cli%1.par").arg(dialect);
  QProcess cli;
  cli.start(PARLIX_CLI_EXE, {"--port", "1", "read-all",
                             platform::HostPath(QStringLiteral("C:\\vivozazi\\TEST.PAR")), byTool});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  EXPECT_EQ(FileBytes(byTool), FileBytes(byWindow));
  EXPECT_NE(FileBytes(byTool), set) << "the control's values were not stored";

}

INSTANTIATE_TEST_SUITE_P(, CliMatchesWindow, testing::Values(0, 1, 2), DialectName());

}  // namespace
