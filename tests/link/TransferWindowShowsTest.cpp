// What the transfer window shows when a command is cut short, in which language, and in
// which font: the real windows over a pseudo-terminal, the dialogs answered by the tests.
#include <QFontInfo>
#include <csignal>
#include <QFontMetrics>
#include <QRadioButton>
#include <QtTest/QTest>
#include <functional>

#include "app/EndSignals.h"
#include "i18n/ui/TForm2.h"
#include "support/MainWindowTransferFixture.h"

namespace {

const QString kStopped = S(" DATENÜBERTRAGUNG ABGEBROCHEN");

std::vector<Param> Numbered(int n) {
  std::vector<Param> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({QByteArray::number(100 + i), "  255", QByteArray::number(i).rightJustified(5, ' ')});
  return rows;
}

// Eight rows on a dialect-1 control that never answers 105: the command `start` begins
// waits there, its window up (cfg: the configuration the windows start with).
class Shows : public TransferWindow {
 protected:
  void HeldAt105(const std::function<void()>& start, const QByteArray& cfg = "1\r\n1\r\n1\r\n") {
    const QByteArray set = MakeSet(ControlFor(1), Numbered(8));
    SimBehaviour b;
    b.dialect = 1;
    b.silentNumbers = {105};
    startControl(b, set);
    makeWindows(cfg);
    open(set);
    form3->Engine().AssumeLink(1, true);
    start();
    ASSERT_TRUE(WaitUntil([&] { return numbersSent().contains("105"); }));
  }
};

// Bytes the program sends, read by the test playing the control; the windows' events run
// meanwhile.
QByteArray ReadAnswering(const PtyPort& pty, int n) {
  QByteArray got;
  WaitUntil([&] {
    got += pty.Read(n - int(got.size()), 1);
    return got.size() >= n;
  });
  return got;
}

TEST_F(Shows, EscapeOnTheMainWindowEndsTheCommandVisibly) {
  HeldAt105([&] { form->SpeedButton3->click(); });  // read all
  if (HasFatalFailure()) return;
  ASSERT_EQ(form3->Label1->text(), "105");
  ASSERT_EQ(form3->ProgressBar1->value(), 4);

  QTest::keyClick(form->StringGrid1, Qt::Key_Escape);
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::Stopped);
  EXPECT_TRUE(form3->isVisible());
  EXPECT_EQ(form3->Label1->text(), kStopped);
  EXPECT_EQ(form3->ProgressBar1->value(), 0);
  EXPECT_TRUE(form3->OK->isVisible());
  const qsizetype sent = sim->receivedFrames().size();
  RunEventsFor(1200);
  EXPECT_EQ(sim->receivedFrames().size(), sent) << "nothing more is sent";
  EXPECT_EQ(dialogs::Log().size(), 1u) << "only the open dialog";

  // OK closes the window, and the transfer buttons work again.
  clickOk();
  SimBehaviour dialectOne;
  dialectOne.dialect = 1;
  sim->setBehaviour(dialectOne);
  run(form->SpeedButton3);
  EXPECT_EQ(form3->Label1->text(), kDone);
}

// A command cut short while the control is silent for parameter 105 (the fifth of eight):
// the window stays with the stop and how far the command came, in the language of its start,
// until OK; nothing more is sent, and another Escape does not take the word away.
enum class StopBy { EscapeOnTransferWindow, CloseBox, EscapeOnMainWindow };
struct StopCase {
  const char* name;
  StopBy by;
  int button;  // SpeedButton1..5
  int lang;
  const char* status;
  const char* count;  // how far it came; for a write, then the row whose frame went unanswered
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopShows : public Shows, public ::testing::WithParamInterface<StopCase> {};

QToolButton* TransferButton(TForm1& f, int n) {
  QToolButton* const buttons[] = {f.SpeedButton1, f.SpeedButton2, f.SpeedButton3, f.SpeedButton4, f.SpeedButton5};
  return buttons[n - 1];
}

TEST_P(StopShows, TheWindowSaysHowFarTheCommandCame) {
  const StopCase& c = GetParam();
  HeldAt105(
      [&] {
        form->StringGrid1->SetRow(5);
        TransferButton(*form, c.button)->click();
      },
      QByteArray::number(c.lang) + "\r\n1\r\n1\r\n");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(form3->isVisible());

  switch (c.by) {
    case StopBy::EscapeOnTransferWindow: QTest::keyClick(form3, Qt::Key_Escape); break;
    case StopBy::CloseBox: form3->close(); break;
    case StopBy::EscapeOnMainWindow: QTest::keyClick(form->StringGrid1, Qt::Key_Escape); break;
  }
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::Stopped);
  EXPECT_EQ(form3->Engine().Link().RunningOp, Operation::None);
  EXPECT_TRUE(form3->isVisible());
  EXPECT_EQ(form3->Label1->text(), S(c.status));
  EXPECT_TRUE(form3->StopDetails->isVisible());
  EXPECT_EQ(form3->StopDetails->text(), S(c.count));
  EXPECT_GE(form3->StopDetails->geometry().top(), form3->Label1->geometry().bottom());
  EXPECT_LE(form3->StopDetails->geometry().bottom(), form3->OK->geometry().top());
  EXPECT_TRUE(form3->OK->isVisible());
  const qsizetype sent = sim->receivedFrames().size();
  QTest::keyClick(form3, Qt::Key_Escape);
  RunEventsFor(1200);
  EXPECT_EQ(sim->receivedFrames().size(), sent) << "nothing more is sent";
  EXPECT_TRUE(form3->isVisible()) << "the stop waits for OK";
  EXPECT_EQ(dialogs::Log().size(), 1u) << "only the open dialog";

  clickOk();
  EXPECT_FALSE(form3->StopDetails->isVisible());
}

const StopCase kStopCases[] = {
    {"WriteAllEscapeOnTransferWindow", StopBy::EscapeOnTransferWindow, 1, 1, " DATENÜBERTRAGUNG ABGEBROCHEN",
     "4 VON 8 PARAMETERN GESCHRIEBEN\nPARAMETER 105 KANN DIE STEUERUNG ERREICHT HABEN"},
    {"ReadAllEscapeOnTransferWindow", StopBy::EscapeOnTransferWindow, 3, 1, " DATENÜBERTRAGUNG ABGEBROCHEN",
     "4 VON 8 PARAMETERN GELESEN"},
    {"CompareEscapeOnTransferWindow", StopBy::EscapeOnTransferWindow, 5, 1, " DATENÜBERTRAGUNG ABGEBROCHEN",
     "4 VON 8 PARAMETERN VERGLICHEN"},
    {"WriteOneEscapeOnTransferWindow", StopBy::EscapeOnTransferWindow, 2, 1, " DATENÜBERTRAGUNG ABGEBROCHEN",
     "0 VON 1 PARAMETER GESCHRIEBEN\nPARAMETER 105 KANN DIE STEUERUNG ERREICHT HABEN"},
    {"WriteAllCloseBox", StopBy::CloseBox, 1, 1, " DATENÜBERTRAGUNG ABGEBROCHEN", "4 VON 8 PARAMETERN GESCHRIEBEN\nPARAMETER 105 KANN DIE STEUERUNG ERREICHT HABEN"},
    {"ReadAllEscapeOnMainWindow", StopBy::EscapeOnMainWindow, 3, 1, " DATENÜBERTRAGUNG ABGEBROCHEN",
     "4 VON 8 PARAMETERN GELESEN"},
    {"ReadAllInEnglish", StopBy::EscapeOnTransferWindow, 3, 2, " DATA TRANSMISSION STOPPED",
     "4 OF 8 PARAMETERS READ"},
    {"WriteAllInSpanish", StopBy::EscapeOnTransferWindow, 1, 5, "TRANSFERENCIA DE DATOS INTERRUMPIDA",
     "4 DE 8 PARÁMETROS ESCRITOS\nEL PARÁMETRO 105 PUEDE HABER LLEGADO AL CONTROL"},
};
INSTANTIATE_TEST_SUITE_P(Stops, StopShows, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A compare stopped at 105 after two differences (102 and 104): the window lists them under
// the compare's heading, below the words that say it stopped and how far it came.
TEST_F(Shows, AStoppedCompareShowsTheDifferencesFoundSoFar) {
  HeldAt105([&] {
    sim->setValue("102", 22);
    sim->setValue("104", 44);
    form->SpeedButton5->click();
  });
  if (HasFatalFailure()) return;
  QTest::keyClick(form3, Qt::Key_Escape);
  ASSERT_EQ(form3->Engine().State().Result, CommandResult::Stopped);
  EXPECT_EQ(form3->Label1->text(), kStopped);
  EXPECT_EQ(form3->StopDetails->text(), S("4 VON 8 PARAMETERN VERGLICHEN"));
  EXPECT_TRUE(form3->Panel3->isVisible());
  EXPECT_EQ(form3->Label5->text(), form->Texts.TxtCompareHeading);
  ASSERT_EQ(lines().size(), 2);
  EXPECT_TRUE(lines()[0].startsWith("102")) << lines()[0].toStdString();
  EXPECT_TRUE(lines()[1].startsWith("104")) << lines()[1].toStdString();
  EXPECT_GE(form3->Panel3->geometry().top(), form3->StopDetails->geometry().bottom());
  EXPECT_LE(form3->Panel3->geometry().bottom(), form3->OK->geometry().top());
  clickOk();
}

// The session ends (SIGTERM) during a write-all: nobody answers a question then, so the
// command is stopped and recorded as any stop is, the port let go, and nothing more sent.
TEST_F(Shows, ASignalStopsTheCommandRecordsItAndLetsThePortGo) {
  HeldAt105([&] { form->SpeedButton1->click(); });  // write all
  if (HasFatalFailure()) return;

  int ended = 0;
  WatchEndSignals([&](int signal) {
    ended = signal;
    form->EndOnSignal(SIGTERM);
  });
  raise(SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return ended != 0; }));
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
  EXPECT_EQ(ended, SIGTERM);
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::Stopped);
  EXPECT_FALSE(form3->SerialPort1->Open());
  const qsizetype sent = sim->receivedFrames().size();
  RunEventsFor(1200);
  EXPECT_EQ(sim->receivedFrames().size(), sent) << "nothing more is sent";
  const QString log = QString::fromUtf8(FileBytes(root.path() + "/log/service.log"));
  EXPECT_TRUE(log.contains("written  104")) << log.toStdString();
  EXPECT_TRUE(log.contains("inflight 105")) << log.toStdString();
  EXPECT_TRUE(log.contains("outcome  stopped before its end")) << log.toStdString();
  EXPECT_EQ(dialogs::Log().size(), 1u) << "only the open dialog";
}

TEST_F(Shows, PortErrorMidCommandShowsStoppedAndTheBoxNamesThePort) {
  const QByteArray set = MakeSet(ControlFor(0), Numbered(3));
  PtyPort pty;
  pty.LinkAs(1);
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(0, true);
  form->SpeedButton1->click();  // write all
  ASSERT_EQ(ReadAnswering(pty, 12).size(), 12);
  RunEventsFor(20);  // once the frame could have crossed the line
  pty.Write(Hex("F0 06"));
  ASSERT_EQ(ReadAnswering(pty, 12).size(), 12);
  ASSERT_EQ(form3->Label1->text(), "102");
  ASSERT_EQ(form3->ProgressBar1->value(), 1);
  pty.CloseMaster();  // the adapter is pulled out

  script.pushButton(0);
  ASSERT_TRUE(WaitUntil([] { return dialogs::Log().size() == 2; }, 5000));
  const dialogs::Request& box = dialogs::Log()[1];
  EXPECT_EQ(box.text, S("Specified serial port doesn't exist."));
  EXPECT_EQ(box.detail, S("COM1 → /nonexistent/parlix-tty1"));
  EXPECT_EQ(box.owner, form3);  // over the transfer window, which stays on top
  EXPECT_EQ(form3->Engine().State().Result, CommandResult::PortError);
  EXPECT_EQ(form3->Label1->text(), kStopped);
  // 102's frame went out unanswered: the control may have taken it.
  EXPECT_EQ(form3->StopDetails->text(),
            S("1 VON 3 PARAMETERN GESCHRIEBEN\nPARAMETER 102 KANN DIE STEUERUNG ERREICHT HABEN"));
  EXPECT_EQ(form3->ProgressBar1->value(), 0);
  EXPECT_TRUE(form3->OK->isVisible());
}

// Quitting while a read-all goes on: the question's count of changed rows follows the
// rows the read-all still changes while the question is up.
TEST_F(Shows, TheQuitQuestionCountsTheRowsAReadAllStillChanges) {
  const QByteArray set = MakeSet(ControlFor(1), Numbered(8));
  SimBehaviour b;
  b.dialect = 1;
  b.delayMs = 30;
  SimControl& control = startControl(b, set);
  for (int i = 1; i <= 8; ++i) control.setValue(QByteArray::number(100 + i), uint16_t(50 + i));
  makeWindows();
  open(set);
  form3->Engine().AssumeLink(1, true);
  form->SpeedButton3->click();  // read all
  ASSERT_TRUE(WaitUntil([&] { return cell(2) == "  052"; })) << cell(2).toStdString();
  QString asked, followed;
  dialogs::SetResponder([&](const dialogs::Request& r) {
    asked = r.text;
    WaitUntil([this] { return form3->Engine().Link().RunningOp == Operation::None; }, 8000);
    followed = r.follow ? r.follow() : QString();
    return dialogs::Answer{1, {}, 0};  // Nein
  });
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(asked.startsWith(S("GEÄNDERTE PARAMETER NICHT GESPEICHERT: "))) << asked.toStdString();
  EXPECT_NE(asked, followed);
  EXPECT_EQ(followed, S("GEÄNDERTE PARAMETER NICHT GESPEICHERT: 8    PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?"));
}

// Heading, status, caption and the buttons under the list: all in the language of the
// command's start, however the options dialog changes it meanwhile.
struct WindowTexts {
  QString caption, status, heading, markAll, write, take;
  bool operator==(const WindowTexts& o) const {
    return QStringList{caption, status, heading, markAll, write, take} ==
           QStringList{o.caption, o.status, o.heading, o.markAll, o.write, o.take};
  }
};
void PrintTo(const WindowTexts& t, std::ostream* os) {
  *os << QStringList{t.caption, t.status, t.heading, t.markAll, t.write, t.take}.join(" | ").toStdString();
}

TEST_F(Shows, LanguageChosenWhileTheWindowIsOpenWaitsForTheNextCommand) {
  const QByteArray set = MakeSet(ControlFor(0), FiveRows());
  SimControl& control = startControl({}, set);
  control.setValue("102", 22);
  makeWindows();
  auto* options = new TForm2(form->Config, form->Texts, form.get());
  open(set);
  const auto shown = [&] {
    return WindowTexts{form3->windowTitle(), form3->Label1->text(), form3->Label5->text(),
                       form3->MarkAllButton->text(), form3->WriteMarkedButton->text(),
                       form3->TakeMarkedButton->text()};
  };
  const WindowTexts german{S("DATENÜBERTRAGUNG"), S(" PC + STEUERUNG NICHT IDENTISCH!"),
                           S(" PARAMETER       PC           STEUERUNG"), S(" ALLE "),
                           S(" PC -> STEUERUNG "), S(" STEUERUNG -> PC ")};
  run(form->SpeedButton5);  // compare
  ASSERT_TRUE(form3->WriteMarkedButton->isVisible());
  ASSERT_EQ(shown(), german);

  // The options button, ENGLISH marked in the dialog, with the transfer window open.
  bool optionsOnTop = false;
  dialogs::SetResponder([&](const dialogs::Request& r) {
    if (r.type == dialogs::Request::Modal && r.dialog == options) {
      optionsOnTop = r.onTop;
      options->RadioButton2->click();
    }
    return dialogs::Answer{0, {}, QDialog::Accepted};
  });
  form->SpeedButton9->click();
  ASSERT_EQ(form->Config.Sprache, 2);
  EXPECT_TRUE(optionsOnTop) << "the options dialog opens above the transfer window";
  EXPECT_EQ(form->SpeedButton6->text(), " OPEN FILE ");
  EXPECT_EQ(shown(), german);

  form3->OK->click();
  run(form->SpeedButton5);
  EXPECT_EQ(shown(), (WindowTexts{S("DATA TRANSMISSION"), S(" PC + CONTROL ARE NOT IDENTICAL!"),
                                  S(" PARAMETER       PC           CONTROL"), S(" ALL "),
                                  S(" PC -> CONTROL "), S(" CONTROL -> PC ")}));
}

TEST_F(Shows, ResultLinesInAFixedWidthFontAtTheListsSize) {
  PtyPort line;
  line.LinkAs(1);
  makeWindows();
  const QFont font = form3->ListBox1->font();
  const QFontInfo info(font);
  EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_TRUE(info.family() == "Liberation Mono" || info.family() == "DejaVu Sans Mono")
      << info.family().toStdString();
  EXPECT_EQ(info.pixelSize(), QFontInfo(form3->font()).pixelSize());
  // The full stops of a difference line take the room of any other character.
  const QFontMetrics metrics(font);
  EXPECT_EQ(metrics.horizontalAdvance(Dots(26)), metrics.horizontalAdvance(QString(26, 'M')));
}

}  // namespace
