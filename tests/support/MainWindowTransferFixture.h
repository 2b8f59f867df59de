#pragma once
// The real main window and transfer window, a parameter file opened through the open
// button, the simulated control on COM1; dialogs are answered by the script.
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
#include "i18n/Texts.h"
#include "link/ui/TForm3.h"
#include "link/WireFrames.h"
#include "params/ParameterSet.h"
#include "platform/DataRoot.h"
#include "serial/SerialPort.h"
#include "sim/SimControl.h"
#include "support/DialogScript.h"
#include "support/LinkTestUtil.h"
#include "support/ParamFixtures.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }
inline QString Dots(int n) { return QString(n, QLatin1Char('.')); }

inline const QString kDone = S(" DATENÜBERTRAGUNG BEENDET");
inline const QString kNotPresent = S("PARAMETER NICHT VORHANDEN");

struct Param {
  QByteArray num, max, wert;  // num ".  " makes a heading row
};

// A parameter file as the maker ships it: the rows, the control line, no comments or memo.
inline QByteArray MakeSet(const QByteArray& control, const std::vector<Param>& rows) {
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
inline std::vector<Param> FiveRows() {
  return {{"101", "  255", "   10"}, {"102", "  255", "   20"}, {".  ", "", ""},
          {"104", "  255", "   40"}, {"105", "  255", "   50"}, {"106", "  255", "   60"}};
}

inline QByteArray ControlFor(int dialect) { return dialect == 1 ? "QM52 V1.0" : "DA220 V2.1"; }

class TransferWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();  // the transfer window belongs to the main window
    sim.reset();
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
    form3 = new TForm3(form->Config, form->Texts, form->Set, form.get());
    form->show();
    QApplication::setActiveWindow(form.get());
  }

  // FiveRows under the control line of `dialect`, on a control of that dialect (the rest of
  // its behaviour from `b`) that differs from the file in 101, 102 and 106; the windows made
  // and the file open.
  SimControl& openWithThreeDifferences(int dialect, SimBehaviour b = {}, const QByteArray& cfg = "1\r\n1\r\n1\r\n") {
    const QByteArray set = MakeSet(ControlFor(dialect), FiveRows());
    b.dialect = dialect;
    SimControl& control = startControl(b, set);
    control.setValue("101", 11);
    control.setValue("102", 22);
    control.setValue("106", 66);
    makeWindows(cfg);
    open(set);
    return control;
  }

  void open(const QByteArray& set) {
    const QString path = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TEST.PAR";
    ASSERT_TRUE(PutFile(path, set));
    script.pushPath(path);
    form->SpeedButton6->click();
    ASSERT_TRUE(form->Set.FileLoaded);
  }

  // Clicks a transfer button and waits for the command to end (it begins once its port is
  // open).
  void run(QToolButton* button, int timeoutMs = 8000) {
    button->click();
    EXPECT_TRUE(WaitUntil([this] { return commandEnded(); }, timeoutMs)) << "the command did not end";
  }
  bool commandEnded() const {
    return !form3->Connecting() && form3->Engine().Link().RunningOp == Operation::None;
  }
  void clickOk() {
    ASSERT_TRUE(form3->OK->isVisible());
    form3->OK->click();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_FALSE(form3->Engine().Link().TransferBusy);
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

