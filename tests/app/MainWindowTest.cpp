/*
 * Drives the main window through start-up, its config file, the close question, its two timers,
 * the parameter grid, the control layout and the creation of the secondary windows. The WindowTest
 * fixture builds the window with make(), reads and writes the config under a temporary root, and
 * pre-answers message boxes by button index through script. dialogs::Log records each box shown.
 * The config file holds three CRLF-ended lines: language (Sprache), COM port and print mode
 * (DruckModus).
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "support/MainWindowFixture.h"
#include "i18n/ui/TForm2.h"
#include "i18n/Texts.h"
#include "link/ui/TForm3.h"
#include "params/ParameterSet.h"
#include "print/ui/TForm4.h"
#include "support/DialogScript.h"
#include "support/PtyPort.h"

namespace {

// With no config file, start-up writes 1, 1, 1 and comes up in language 1, German, without any
// message box.
TEST_F(WindowTest, FirstRunWritesDefaultFileAndComesUpInGerman) {
  TForm1& f = make();
  EXPECT_EQ(readCfg(), QByteArray("1\r\n1\r\n1\r\n"));
  EXPECT_EQ(f.windowTitle(), QString("PARLIX PC Software"));
  EXPECT_EQ(f.StringGrid1->Cells(0, 0), QString("  Parameter"));
  EXPECT_EQ(f.SpeedButton6->text(), QString::fromUtf8(" DATEI ÖFFNEN "));
  EXPECT_EQ(visibleFlags(), std::vector<int>{1});
  EXPECT_EQ(form->Texts.TxtErrorListHeading, QString(" PARAMETER     FEHLER"));
  EXPECT_EQ(f.Label1->text(), QString("Version XP 1.0"));
  EXPECT_EQ(f.Label4->text(), QString(" "));
  EXPECT_TRUE(dialogs::Log().empty());
}

TEST_F(WindowTest, FrenchFileStartsFrenchAndIsWrittenBackUnchanged) {
  // The config sets Sprache to 3 (French), ComPort to 2 and DruckModus to 0, as checked below.
  writeCfg("3\r\n2\r\n0\r\n");
  TForm1& f = make();
  EXPECT_EQ(form->Config.Sprache, 3);
  EXPECT_EQ(form->Config.ComPort, 2);
  EXPECT_EQ(form->Config.DruckModus, 0);
  EXPECT_EQ(f.StringGrid1->Cells(0, 0), QString::fromUtf8("  Paramètre"));
  EXPECT_EQ(visibleFlags(), std::vector<int>{3});

  f.show();
  // The answer is queued before close(), so the close question finds it when it opens.
  script.pushButton(0);  // OK
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.isVisible());
  // The settings are unchanged, so OK writes back exactly the bytes that were read.
  EXPECT_EQ(readCfg(), QByteArray("3\r\n2\r\n0\r\n"));
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].text,
            QString::fromUtf8("TERMINER PROGRAMME?    FICHIER MÉMORISÉ?"));
  // The question text is French, while its buttons stay "OK" and "Abbrechen".
  EXPECT_EQ(dialogs::Log()[0].buttons, (QStringList{"OK", "Abbrechen"}));
}

TEST_F(WindowTest, CancelKeepsWindowAndFileOkWritesCurrentSettings) {
  TForm1& f = make();
  f.show();
  form->Config.Sprache = 2;  // as the options dialog would leave it
  form->Config.ComPort = 4;

  // Cancel refuses the close: the window stays visible and the file keeps its defaults.
  script.pushButton(1);  // Abbrechen
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(readCfg(), QByteArray("1\r\n1\r\n1\r\n"));

  script.pushButton(0);  // OK
  EXPECT_TRUE(f.close());
  // OK writes the current Config in file order: Sprache 2, ComPort 4, DruckModus 1.
  EXPECT_EQ(readCfg(), QByteArray("2\r\n4\r\n1\r\n"));
  // Two boxes are logged, one for each close attempt.
  EXPECT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[0].text, QString("PROGRAMM BEENDEN?    DATEI GESPEICHERT?"));
}

TEST_F(WindowTest, ImpossibleFolderWarnsOnceRunsInGermanAndWritesNothing) {
  // A plain file takes the name drive_c under root, so no folder of that name can exist there.
  QFile blocker(root.path() + "/drive_c");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  // The warning appears while the window is being built, so its answer must be queued before
  // make().
  script.pushButton(0);  // the warning
  TForm1& f = make();
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].title, QString("Warnung"));
  EXPECT_EQ(f.StringGrid1->Cells(1, 0), QString("  Wert"));
  EXPECT_EQ(visibleFlags(), std::vector<int>{1});

  f.show();
  script.pushButton(0);  // OK to the end question
  EXPECT_TRUE(f.close());
  EXPECT_EQ(dialogs::Log().size(), 2u);  // the question, nothing after it
  // drive_c is still a file afterwards, so nothing was created or written in its place.
  EXPECT_TRUE(QFileInfo(root.path() + "/drive_c").isFile());
}

TEST_F(WindowTest, ActivationRepeatsNoStartUpStep) {
  TForm1& f = make();
  writeCfg("5\r\n3\r\n2\r\n");
  // A new config file and a second FormCreate come before show and activation. The language stays
  // 1 and the file keeps 5, 3, 2, so activation neither re-reads nor rewrites the config.
  f.FormCreate();
  f.show();
  f.activateWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Config.Sprache, 1);
  EXPECT_EQ(f.StringGrid1->Cells(0, 0), QString("  Parameter"));
  EXPECT_EQ(readCfg(), QByteArray("5\r\n3\r\n2\r\n"));
  // Cancelling the close question keeps close() from waiting on an unanswered box.
  script.pushButton(1);
  f.close();
}

// Calls Timer1Timer by hand four times. The link kind set through the transfer window's engine
// goes 0, 1, 2, 0, and Label4 and the picture must follow it each tick.
TEST_F(WindowTest, Timer1ShowsLinkKindAndCyclesThreeFrames) {
  TForm1& f = make();
  PtyPort com1;
  com1.LinkAs(1);
  // The config's port 1 matches the port com1 was linked as.
  form->Config.ComPort = 1;
  auto* f3 = new TForm3(f.Config, f.Texts, f.Set, &f);
  // The animation has three frames, each 89 by 65.
  ASSERT_EQ(f.Animation.ImageList2.size(), 3);
  EXPECT_EQ(f.Animation.ImageList2[0].size(), QSize(89, 65));
  EXPECT_EQ(form->Animation.AnimFrame, 0);
  std::vector<qint64> drawn;
  for (int tick = 0; tick < 4; ++tick) {
    f3->Engine().AssumeLink(tick % 3, false);
    f.Timer1Timer();
    EXPECT_EQ(f.Label4->text(), QString::number(tick % 3));
    // cacheKey identifies a pixmap, so equal keys mean the very frame from ImageList2 was drawn.
    drawn.push_back(f.PaintBox1->Picture().cacheKey());
  }
  const std::vector<qint64> expected = {f.Animation.ImageList2[0].cacheKey(), f.Animation.ImageList2[1].cacheKey(),
                                        f.Animation.ImageList2[2].cacheKey(), f.Animation.ImageList2[0].cacheKey()};
  EXPECT_EQ(drawn, expected);
}

TEST_F(WindowTest, TimersRunAsDesigned) {
  TForm1& f = make();
  // Timer1 runs every 500 ms from creation, while Timer2 exists with 3000 ms but is not started.
  EXPECT_TRUE(f.Animation.Timer1->isActive());
  EXPECT_EQ(f.Animation.Timer1->interval(), 500);
  EXPECT_FALSE(f.TypeAhead.Timer2->isActive());
  EXPECT_EQ(f.TypeAhead.Timer2->interval(), 3000);

  // The real timer shows a changed link state within a few ticks.
  PtyPort com1;
  com1.LinkAs(1);
  form->Config.ComPort = 1;
  (new TForm3(f.Config, f.Texts, f.Set, &f))->Engine().AssumeLink(2, true);
  QElapsedTimer clock;
  clock.start();
  // The loop polls for up to 5 s, processing events for 50 ms and then sleeping 10 ms, which gives
  // the 500 ms timer about ten ticks to show link kind 2.
  while (f.Label4->text() != "2" && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  EXPECT_EQ(f.Label4->text(), QString("2"));
}

TEST_F(WindowTest, GridStartsWithHeaderAndEmptyRows) {
  TStringGrid* g = make().StringGrid1;
  // RowCount includes the header row, so SetRowCount(4) below leaves the view's own rowCount at 3.
  EXPECT_EQ(g->RowCount(), 1000);
  EXPECT_EQ(g->columnCount(), 4);
  // The four columns add up to 833 pixels of the grid's 857.
  const int widths[] = {84, 53, 617, 79};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g->columnWidth(c), widths[c]) << c;
  EXPECT_EQ(g->verticalHeader()->defaultSectionSize(), 18);
  EXPECT_EQ(g->rowHeight(500), 18);
  EXPECT_EQ(g->FixedColor(), QColor(152, 184, 233));
  EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(g->font().family(), QString("Arial"));
  EXPECT_EQ(g->font().pixelSize(), 12);
  // The current row starts at 1, the first row under the header.
  EXPECT_EQ(g->Row(), 1);
  for (int r : {1, 2, 999})
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(g->Cells(c, r).isEmpty()) << r << "/" << c;

  g->SetFixedColor(Qt::red);
  EXPECT_EQ(g->FixedColor(), QColor(Qt::red));
  // SetFixedColor also restyles the horizontal header, so red appears there as #ff0000.
  EXPECT_TRUE(g->horizontalHeader()->styleSheet().contains("#ff0000"));
}

TEST_F(WindowTest, FillRowShowsTableEntryDecodedFromCodePage850) {
  TStringGrid* g = make().StringGrid1;
  // Entry 2 of the parameter set fills grid row 2.
  form->Set.ParNum[2] = "111";
  form->Set.ParWert[2] = " 7 ";
  // The two high bytes are read as code page 850 characters, as the expected cell shows, and the
  // space before the second byte is kept.
  form->Set.ParFunktion[2] = QByteArray("Param\x8atre ") + "\xa0" + "x";
  form->Set.ParMin[2] = "   0";
  form->Set.ParMax[2] = "#111";
  g->FillRow(form->Set, 2);
  EXPECT_EQ(g->Cells(0, 2), QString("111"));
  // " 7 " is trimmed and right-aligned to five characters, giving four spaces then 7. That width
  // matches AktParWert's maxLength of 5.
  EXPECT_EQ(g->Cells(1, 2), QString("    7"));
  EXPECT_EQ(g->Cells(2, 2), QString::fromUtf8("Paramètre áx"));
  // Min and max keep their own padding and are joined by " / ".
  EXPECT_EQ(g->Cells(3, 2), QString("   0 / #111"));

  g->SetRowCount(4);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->rowCount(), 3);
}

TEST_F(WindowTest, ControlsStandWhereTheyWereDesigned) {
  TForm1& f = make();
  const std::pair<QWidget*, QRect> places[] = {
      {f.SpeedButton6, {19, 10, 130, 52}},  {f.SpeedButton7, {164, 10, 131, 52}},
      {f.SpeedButton8, {310, 10, 130, 52}}, {f.SpeedButton9, {455, 10, 130, 52}},
      {f.SpeedButton11, {622, 10, 122, 52}}, {f.SpeedButton10, {760, 10, 122, 52}},
      {f.Panel1, {900, 8, 113, 217}},       {f.Panel7, {20, 80, 863, 361}},
      {f.StringGrid1, {0, 0, 857, 361}},    {f.Panel8, {19, 436, 863, 42}},
      {f.GroupBox3, {94, 493, 734, 139}},   {f.GroupBox1, {43, 640, 303, 53}},
      {f.GroupBox2, {362, 640, 524, 53}},   {f.Panel2, {900, 250, 113, 379}},
      {f.PaintBox1, {9, 9, 95, 70}},        {f.SpeedButton2, {3, 95, 105, 41}},
      {f.SpeedButton1, {3, 140, 105, 41}},  {f.SpeedButton4, {3, 202, 105, 41}},
      {f.SpeedButton3, {3, 246, 105, 40}},  {f.SpeedButton5, {3, 310, 105, 41}},
  };
  // StringGrid1 is placed at 0,0 because it sits inside Panel7.
  for (const auto& [widget, rect] : places) EXPECT_EQ(widget->geometry(), rect);
  EXPECT_EQ(f.Label1->pos(), QPoint(11, 145));
  EXPECT_EQ(f.Label4->pos(), QPoint(43, 78));
  EXPECT_EQ(f.AktParWert->maxLength(), 5);
  EXPECT_EQ(f.KundeParam->maxLength(), 60);
  EXPECT_EQ(f.SpeedButton6->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(f.SpeedButton1->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_TRUE(f.SpeedButton1->text().isEmpty());
  EXPECT_FALSE(f.SpeedButton1->icon().isNull());
  EXPECT_FALSE(f.Image1->pixmap().isNull());
}

TEST_F(WindowTest, SecondaryWindowsAreCreatedHiddenWithDesignCaptions) {
  TForm1& f = make();
  // The transfer window opens COM1 at creation: here it leads nowhere, whatever serial
  // ports this machine has, and the start-up error box is answered.
  QDir().mkpath(root.path() + "/dosdevices");
  QFile::link("/nonexistent/parlix-tty", root.path() + "/dosdevices/com1");
  script.pushButton(0);
  auto* f2 = new TForm2(f.Config, f.Texts, &f);
  auto* f3 = new TForm3(f.Config, f.Texts, f.Set, &f);
  auto* f4 = new TForm4(f.Config, f.Texts, f.Set, &f);
  // The constructors are the only calls since make(), so each window puts itself into f.Windows.
  EXPECT_EQ(f.Windows.Options(), f2);
  EXPECT_EQ(f.Windows.Transfer(), f3);
  EXPECT_EQ(f.Windows.Print(), f4);
  f.show();
  for (QWidget* w : {static_cast<QWidget*>(f2), static_cast<QWidget*>(f3),
                     static_cast<QWidget*>(f4)}) {
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(f2->windowTitle(), QString("OPTIONEN"));
  EXPECT_EQ(f3->windowTitle(), QString::fromUtf8("DATENÜBERTRAGUNG"));
  // Only the transfer window is checked for staying on top.
  EXPECT_TRUE(f3->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f4->windowTitle(), QString("Form4"));
  // This answers the close question that close() raises.
  script.pushButton(0);
  f.close();
}

}  // namespace
