// The five transfer buttons of the real main window and the real transfer window, over a
// pseudo-terminal to the simulated control; dialogs are answered by the script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/TForm1.h"
#include "config/Settings.h"
#include "i18n/LanguageTables.h"
#include "i18n/TextSlots.h"
#include "link/LinkState.h"
#include "link/TForm3.h"
#include "params/ParamTable.h"
#include "platform/DataRoot.h"
#include "serial/SerialPort.h"
#include "serial/WindowHooks.h"
#include "sim/SimControl.h"
#include "support/DialogScript.h"
#include "support/LinkTestUtil.h"
#include "support/ParamFixtures.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }
QString Dots(int n) { return QString(n, QLatin1Char('.')); }

const QString kDone = S(" DATENÜBERTRAGUNG BEENDET");
const QString kNotPresent = S("PARAMETER NICHT VORHANDEN");

struct Param {
  QByteArray num, max, wert;  // num ".  " makes a heading row
};

// A parameter file as the maker ships it: the rows, the control line, no comments or memo.
QByteArray MakeSet(const QByteArray& control, const std::vector<Param>& rows) {
  QByteArrayList lines;
  for (const Param& p : rows) {
    if (p.num == ".  ")
      lines << "AB .   GRUPPE;     ;     ;";
    else
      lines << "AB " + p.num + " FUNKTION " + p.num + ";" + p.max + ";    0;" + p.wert;
  }
  lines << control << "#" << "#end" << "%" << "%end";
  return Crlf(lines);
}

// Rows 101..105 with a heading in row 3.
std::vector<Param> FiveRows() {
  return {{"101", "  255", "   10"}, {"102", "  255", "   20"}, {".  ", "", ""},
          {"104", "  255", "   40"}, {"105", "  255", "   50"}, {"106", "  255", "   60"}};
}

QByteArray ControlFor(int dialect) { return dialect == 1 ? "QM52 V1.0" : "DA220 V2.1"; }

class TransferWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Sprache = ComPort = DruckModus = 0;
    LinkKind = 0;
    KindConfirmed = false;
    RunningOp = 0;
    TransferBusy = false;
    TransferCommand = 0;
    FileLoaded = false;
    ListEnd = 0;
    for (int i = 0; i < kTableSlots; ++i)
      ParPrefix[i] = ParNum[i] = ParFunktion[i] = ParMax[i] = ParMin[i] = ParWert[i] = ParKommentar[i] = {};
    i18n::ClearTextSlots();
    InstallSerialWindowHooks();
  }
  void TearDown() override {
    form.reset();  // the transfer window belongs to the main window
    sim.reset();
    i18n::ClearTextSlots();
  }

  // The simulated control on COM1, holding the values of `set`.
  SimControl& startControl(const SimBehaviour& b, const QByteArray& set) {
    sim = std::make_unique<SimControl>(b);
    QString error;
    EXPECT_TRUE(sim->loadParamFileBytes(set, &error)) << error.toStdString();
    EXPECT_TRUE(sim->start(1, &error, true)) << error.toStdString();
    return *sim;
  }

  // Main window and transfer window as the program creates them (COM1, German).
  void makeWindows(const QByteArray& cfg = "1\r\n1\r\n1\r\n") {
    ASSERT_TRUE(PutFile(root.hostPath(QStringLiteral("C:\\Programme\\Parlix\\parlix.cfg")), cfg));
    form = std::make_unique<TForm1>();
    form3 = new TForm3(form.get());
    form->show();
    QApplication::setActiveWindow(form.get());
  }

  void open(const QByteArray& set) {
    const QString path = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TEST.PAR";
    ASSERT_TRUE(PutFile(path, set));
    script.pushPath(path);
    form->SpeedButton6->click();
    ASSERT_TRUE(FileLoaded);
  }

  // Clicks a transfer button and waits for the command to end.
  void run(QToolButton* button, int timeoutMs = 8000) {
    button->click();
    EXPECT_TRUE(WaitUntil([] { return RunningOp == 0; }, timeoutMs)) << "the command did not end";
  }
  void clickOk() {
    ASSERT_TRUE(form3->OK->isVisible());
    form3->OK->click();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_FALSE(TransferBusy);
  }

  QStringList lines() const {
    QStringList out;
    for (int i = 0; i < form3->ListBox1->count(); ++i) out << form3->ListBox1->item(i)->text();
    return out;
  }
  QString cell(int row) const { return form->StringGrid1->Cells(1, row); }
  // Numbers of the frames the control received, in order.
  QByteArrayList numbersSent() const {
    QByteArrayList out;
    for (const QByteArray& f : sim->receivedFrames()) out << (f.at(4) == 'F' ? f.mid(6, 3) : f.mid(4, 3));
    return out;
  }

  ScopedDataRoot root;
  DialogScript script;
  std::unique_ptr<SimControl> sim;
  std::unique_ptr<TForm1> form;
  TForm3* form3 = nullptr;
};

// ---- every command in every dialect, the dialect found by trial ----

struct CommandCase {
  int command;
  int dialect;
};

class EveryCommand : public TransferWindow, public ::testing::WithParamInterface<CommandCase> {};

QToolButton* ButtonOf(TForm1& f, int command) {
  switch (command) {
    case WriteOne: return f.SpeedButton2;
    case ReadOne: return f.SpeedButton4;
    case WriteAll: return f.SpeedButton1;
    case ReadAll: return f.SpeedButton3;
    default: return f.SpeedButton5;
  }
}

TEST_P(EveryCommand, RunsOverTheLine) {
  const auto [command, dialect] = GetParam();
  const QByteArray set = MakeSet(ControlFor(dialect), FiveRows());
  SimBehaviour b;
  b.dialect = dialect;
  SimControl& control = startControl(b, set);
  // The control differs from the file in rows 1, 2 and 6.
  control.setValue("101", 11);
  control.setValue("102", 22);
  control.setValue("106", 66);
  makeWindows();
  open(set);
  form->StringGrid1->SetRow(2);

  run(ButtonOf(*form, command));
  EXPECT_TRUE(form3->isVisible());
  EXPECT_EQ(form3->windowTitle(), S("DATENÜBERTRAGUNG"));
  EXPECT_EQ(LinkKind, dialect);
  EXPECT_TRUE(KindConfirmed);
  EXPECT_TRUE(form3->OK->isVisible());
  EXPECT_TRUE(dialogs::Log().size() == 1) << "only the open dialog";
  EXPECT_EQ(form3->Panel1->isVisible(), command == WriteOne || command == WriteAll);
  EXPECT_EQ(form3->Panel2->isVisible(), !(command == WriteOne || command == WriteAll));
  // Dialect 0 is tried first.
  EXPECT_NE(control.receivedFrames().first().at(4), 'F');

  const auto byteText = [&](int v) {
    return dialect == 2 ? QByteArray::number(v).rightJustified(5, ' ') : "  " + QByteArray::number(v).rightJustified(3, '0');
  };
  switch (command) {
    case WriteOne:
      EXPECT_EQ(control.value("102"), 20);
      EXPECT_EQ(control.value("101"), 11);
      break;
    case ReadOne:
      EXPECT_EQ(ParWert[2], byteText(22));
      EXPECT_EQ(cell(2), QString::fromLatin1(byteText(22)));
      EXPECT_EQ(ParWert[1], "   10");
      break;
    case WriteAll:
      for (const auto& [n, v] : {std::pair<const char*, int>{"101", 10}, {"102", 20}, {"104", 40}, {"105", 50}, {"106", 60}})
        EXPECT_EQ(control.value(n), v) << n;
      EXPECT_EQ(form3->ProgressBar1->maximum(), 6);
      EXPECT_FALSE(form->Timer1->isActive());  // until the window closes
      break;
    case ReadAll:
      EXPECT_EQ(ParWert[1], byteText(11));
      EXPECT_EQ(ParWert[6], byteText(66));
      EXPECT_EQ(ParWert[4], byteText(40));
      EXPECT_EQ(cell(6), QString::fromLatin1(byteText(66)));
      break;
    case Compare:
      EXPECT_EQ(lines(), (QStringList{"101" + Dots(26) + "   10" + Dots(18) + byteText(11),
                                      "102" + Dots(26) + "   20" + Dots(18) + byteText(22),
                                      "106" + Dots(26) + "   60" + Dots(18) + byteText(66)}));
      EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG NICHT IDENTISCH!"));
      EXPECT_EQ(form3->Label5->text(), S(" PARAMETER       PC           STEUERUNG"));
      EXPECT_TRUE(form3->Panel3->isVisible());
      EXPECT_EQ(ParWert[1], "   10");
      EXPECT_EQ(cell(1), QString("   10"));
      break;
  }
  if (command != Compare) {
    EXPECT_EQ(form3->Label1->text(), kDone);
    EXPECT_FALSE(form3->Panel3->isVisible());
  }
  clickOk();
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_FALSE(form3->SerialPort1->Open());
}

std::vector<CommandCase> AllCommands() {
  std::vector<CommandCase> cases;
  for (int command : {WriteOne, ReadOne, WriteAll, ReadAll, Compare})
    for (int dialect : {0, 1, 2}) cases.push_back({command, dialect});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  const char* names[] = {"", "WriteOne", "ReadOne", "WriteAll", "ReadAll", "Compare"};
  return std::string(names[info.param.command]) + "Dialect" + std::to_string(info.param.dialect);
}

INSTANTIATE_TEST_SUITE_P(Line, EveryCommand, ::testing::ValuesIn(AllCommands()), CaseName);

}  // namespace
