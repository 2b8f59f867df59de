// The options dialog with the real main window, transfer window and serial port behind it.
#include <QFile>
#include <QTest>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>

#include "config/PortMachines.h"
#include "i18n/ui/TForm2.h"
#include "i18n/Texts.h"
#include "link/ui/TForm3.h"
#include "platform/DataRoot.h"
#include "print/ui/TForm4.h"
#include "serial/SerialPort.h"
#include "support/Loopback.h"
#include "support/MainWindowFixture.h"
#include "support/PtyPort.h"
#include "support/TestRows.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

class OptionsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (int n = 1; n <= 4; ++n) ports[n - 1].LinkAs(n);
    // Stands in for the user: acts on the options dialog while it is shown and answers
    // every message box with OK.
    dialogs::SetResponder([this](const dialogs::Request& r) {
      dialogs::Answer answer{0, {}, 0};
      if (r.type == dialogs::Request::Modal) {
        EXPECT_EQ(r.dialog, options);
        if (whileOpen) whileOpen(*options);
        answer.result = 1;
      }
      return answer;
    });
  }

  // As the program starts: the main window reads the configuration, then the options
  // dialog, the transfer window with its port and the print dialog are created.
  TForm1& start(const QByteArray& cfg = {}) {
    if (!cfg.isEmpty()) writeCfg(cfg);
    TForm1& f = make();
    options = new TForm2(f.Config, f.Texts, &f);
    transfer = new TForm3(f.Config, f.Texts, f.Set, &f);
    printing = new TForm4(f.Config, f.Texts, f.Set, &f);
    // The port opens off the event loop: start-up is over once that open has ended.
    EXPECT_TRUE(WaitUntil([this] { return !transfer->SerialPort1->OpeningAhead(); }));
    return f;
  }
  // A click on the options button; `act` is what the user does while the dialog is open.
  void openOptions(std::function<void(TForm2&)> act = {}) {
    whileOpen = std::move(act);
    form->SpeedButton9->click();
  }
  std::vector<dialogs::Request> requests(dialogs::Request::Type type) const {
    std::vector<dialogs::Request> found;
    for (const dialogs::Request& r : dialogs::Log())
      if (r.type == type) found.push_back(r);
    return found;
  }
  std::vector<int> marked(TForm2& d) const {
    std::vector<int> v;
    QRadioButton* const buttons[] = {d.RadioButton1, d.RadioButton2, d.RadioButton3,
                                     d.RadioButton4, d.RadioButton5, d.RadioButton6,
                                     d.RadioButton7, d.RadioButton8, d.RadioButton9};
    for (int i = 0; i < 9; ++i)
      if (buttons[i]->isChecked()) v.push_back(i + 1);
    return v;
  }

  // The list's lines, each with the path it binds.
  static std::vector<std::pair<QString, QString>> listed(TForm2& d) {
    std::vector<std::pair<QString, QString>> items;
    for (int i = 0; i < d.ListBox1->count(); ++i)
      items.emplace_back(d.ListBox1->item(i)->text(), d.ListBox1->item(i)->data(Qt::UserRole).toString());
    return items;
  }

  // Serial devices are looked for here, never among the machine's own.
  ScopedDeviceFolder dev;
  std::array<PtyPort, 4> ports;  // COM1..COM4
  std::function<void(TForm2&)> whileOpen;
  TForm2* options = nullptr;
  TForm3* transfer = nullptr;
  TForm4* printing = nullptr;
};

std::string Name(const QWidget* w) {
  return w ? w->metaObject()->className() + (" " + w->objectName().toStdString()) : "none";
}

QString Dash() { return QString::fromUtf8("—"); }
QString Number(const PtyPort& pty) { return QString::fromStdString(pty.SlavePath()).section('/', -1); }

TEST_F(OptionsTest, ControlsStandWhereTheyWereDesigned) {
  start();
  TForm2& d = *options;
  EXPECT_FALSE(d.isVisible());
  // Grown to the right for the serial adapters; the design's controls stay where they were.
  EXPECT_EQ(d.size(), QSize(753, 478));
  EXPECT_GE(d.Panel3->x(), d.Panel1->geometry().right());
  EXPECT_LE(d.Panel3->geometry().right(), d.width());
  EXPECT_LE(d.Panel3->geometry().bottom(), d.height());
  // Each port's device on the level of its button.
  QLabel* const rows[] = {d.Label1, d.Label2, d.Label3, d.Label4};
  QRadioButton* const portButtons[] = {d.RadioButton6, d.RadioButton7, d.RadioButton8, d.RadioButton9};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(rows[i]->mapTo(&d, QPoint()).y(), portButtons[i]->mapTo(&d, QPoint()).y()) << i;
  EXPECT_EQ(d.Panel2->geometry(), QRect(8, 32, 201, 249));
  EXPECT_EQ(d.RadioGroup1->geometry(), QRect(8, 0, 185, 241));
  EXPECT_EQ(d.RadioButton1->geometry(), QRect(32, 48, 113, 17));
  EXPECT_EQ(d.RadioButton5->geometry(), QRect(32, 176, 113, 17));
  EXPECT_EQ(d.Panel1->geometry(), QRect(224, 24, 193, 257));
  EXPECT_EQ(d.RadioGroup2->geometry(), QRect(8, 8, 177, 241));
  EXPECT_EQ(d.RadioButton6->geometry(), QRect(16, 56, 113, 17));
  EXPECT_EQ(d.RadioButton9->geometry(), QRect(16, 152, 113, 17));
  EXPECT_EQ(d.Button1->geometry(), QRect(176, 304, 75, 25));
  const QStringList captions = {"DEUTSCH", "ENGLISH", "FRANCAIS", "ITALIANO", "ESPANOL",
                                "COM1",    "COM2",    "COM3",     "COM4"};
  QRadioButton* const buttons[] = {d.RadioButton1, d.RadioButton2, d.RadioButton3,
                                   d.RadioButton4, d.RadioButton5, d.RadioButton6,
                                   d.RadioButton7, d.RadioButton8, d.RadioButton9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(buttons[i]->text(), captions[i]);
  EXPECT_EQ(d.Button1->text(), "OK");
  EXPECT_EQ(d.windowTitle(), "OPTIONEN");
  EXPECT_EQ(d.RadioGroup1->title(), "SPRACHEINSTELLUNG");
  EXPECT_EQ(d.RadioGroup2->title(), "RadioGroup2");
  EXPECT_TRUE(marked(d).empty());
}

// Tab walks the dialog as it reads: the language column (its marked button), the port
// column and the machine below it, the adapter column top to bottom, then OK.
TEST_F(OptionsTest, TabFollowsTheLayout) {
  start();
  std::vector<QWidget*> seen, expected;
  openOptions([&](TForm2& d) {
    d.show();
    QApplication::setActiveWindow(&d);
    // A bind button waiting for its choice is off, and Tab passes it by; a group of radio
    // buttons is one stop, its marked button.
    for (QWidget* w : std::initializer_list<QWidget*>{d.RadioButton1, d.RadioButton6, d.MachineEdit, d.ListBox1,
                                                     d.Button2, d.Button3, d.Edit1, d.Button4, d.RemoteEdit, d.Button1})
      if (w->isEnabled()) expected.push_back(w);
    expected.push_back(d.RadioButton1);
    d.RadioButton1->setFocus();
    for (size_t i = 0; i < expected.size(); ++i) {
      seen.push_back(QApplication::focusWidget());
      QTest::keyClick(seen.back(), Qt::Key_Tab);
    }
    d.hide();
  });
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "stop " << i << ": " << Name(seen[i]);
}

// The machine's name is kept for its port, in a file of its own (parlix.cfg keeps its three
// lines), shown beside the control line, and there again at the next run.
TEST_F(OptionsTest, TheMachinesNameIsKeptForItsPortAndShown) {
  TForm1& f = start();
  EXPECT_FALSE(f.MachineField->isVisibleTo(&f));
  openOptions([](TForm2& d) { d.MachineEdit->setText("M12"); });
  EXPECT_TRUE(f.MachineField->isVisibleTo(&f));
  EXPECT_EQ(f.MachineField->text(), "M12");
  EXPECT_LE(f.Control->geometry().right(), f.MachineField->geometry().left());
  EXPECT_EQ(FileBytes(config::PortMachinesPath()), "COM1=M12\n");
  // Another port has a name of its own; back on COM1 its name is there.
  openOptions([](TForm2& d) {
    d.RadioButton7->setChecked(true);
    EXPECT_EQ(d.MachineEdit->text(), "");
    d.MachineEdit->setText("M7");
    d.RadioButton6->setChecked(true);
    EXPECT_EQ(d.MachineEdit->text(), "M12");
    d.RadioButton7->setChecked(true);
  });
  EXPECT_EQ(f.MachineField->text(), "M7");
  EXPECT_EQ(FileBytes(config::PortMachinesPath()), "COM1=M12\nCOM2=M7\n");
  // The next run on COM2 names it at once.
  f.FormClose();
  EXPECT_EQ(FileBytes(cfgPath()), "1\r\n2\r\n1\r\n");
  TForm2 next(f.Config, f.Texts);
  EXPECT_EQ(next.MachineName(), "M7");
}

struct FirstOpeningRow : NamedRow {
  QByteArray cfg;
  std::vector<int> marked;
  const char *caption, *languageFrame, *readAllBefore, *readAllAfter, *errorHeading;
  int port;
};

class OptionsFirstOpening : public OptionsTest, public testing::WithParamInterface<FirstOpeningRow> {};

// The first opening marks the current language and port, which runs their handlers: the
// options-dialog forms of the texts take over and the port gets its number.
TEST_P(OptionsFirstOpening, MarksTheCurrentChoicesAndTakesTheOptionsForms) {
  const FirstOpeningRow& c = GetParam();
  dialogs::ClearLog();
  TForm1& f = start(c.cfg);
  EXPECT_EQ(f.SpeedButton3->toolTip(), c.readAllBefore);
  EXPECT_EQ(form->Texts.TxtTransmissionError.left(1), " ");
  bool wasOpen = false;
  openOptions([&](TForm2& d) {
    wasOpen = true;
    EXPECT_EQ(marked(d), c.marked);
    EXPECT_EQ(d.windowTitle(), c.caption);
    EXPECT_EQ(d.RadioGroup1->title(), c.languageFrame);
    EXPECT_EQ(d.RadioGroup2->title(), "RS232-PORT");
    EXPECT_EQ(transfer->SerialPort1->ComNumber(), c.port);
    EXPECT_TRUE(transfer->SerialPort1->Open());
  });
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(f.SpeedButton3->toolTip(), c.readAllAfter);
  EXPECT_EQ(form->Texts.TxtErrorListHeading.section(' ', -1), c.errorHeading);
  EXPECT_EQ(form->Texts.TxtErrorListHeading.indexOf(Blanks(34)), 9);
  EXPECT_FALSE(form->Texts.TxtTransmissionError.startsWith(' '));
  const auto modal = requests(dialogs::Request::Modal);
  ASSERT_EQ(modal.size(), 1u);
  EXPECT_EQ(modal[0].text, c.caption);
  EXPECT_TRUE(requests(dialogs::Request::Message).empty());
}

INSTANTIATE_TEST_SUITE_P(
    , OptionsFirstOpening,
    testing::Values(FirstOpeningRow{"NoConfigurationFile", {}, {1, 6}, "OPTIONEN", "SPRACHE",
                                    " ALLE PARAMETER VON STEUERUNG -> PC ", " ALLE PARAMETER VON STEUERUNG -> PC ",
                                    "FEHLER", 1},
                    FirstOpeningRow{"EnglishOnCOM3", "2\r\n3\r\n1\r\n", {2, 8}, "OPTIONS", "LANGUAGE",
                                    " ALL PARAMETER FROM CONTROL -> PC ", " ALL PARAMETERS FROM CONTROL -> PC ",
                                    "ERROR", 3}),
    RowName());

struct PrintChoiceRow : NamedRow {
  QByteArray cfg;
  QRadioButton* TForm4::*choice;
};

class OptionsPrintChoice : public OptionsTest, public testing::WithParamInterface<PrintChoiceRow> {};

TEST_P(OptionsPrintChoice, OpeningAlsoMarksThePrintChoiceOfDruckModus) {
  const QByteArray& cfg = GetParam().cfg;
  QRadioButton* TForm4::*choice = GetParam().choice;
  start(cfg);
  const int mode = form->Config.DruckModus;
  openOptions();
  for (QRadioButton* b : {printing->RadioButton1, printing->RadioButton2, printing->RadioButton3})
    EXPECT_EQ(b->isChecked(), b == printing->*choice);
  EXPECT_EQ(form->Config.DruckModus, mode);
  EXPECT_FALSE(printing->isVisible());
}

INSTANTIATE_TEST_SUITE_P(, OptionsPrintChoice,
                         testing::Values(PrintChoiceRow{"WithoutMemo", "1\r\n1\r\n0\r\n", &TForm4::RadioButton2},
                                         PrintChoiceRow{"WithMemo", "1\r\n1\r\n1\r\n", &TForm4::RadioButton1},
                                         PrintChoiceRow{"MemoOnly", "1\r\n1\r\n2\r\n", &TForm4::RadioButton3}),
                         RowName());

TEST_F(OptionsTest, ItalianoSwitchesEveryTextAtOnceAndTheCloseBoxKeepsIt) {
  TForm1& f = start();
  openOptions([&](TForm2& d) {
    d.RadioButton4->click();
    // All of it while the dialog is still open.
    EXPECT_EQ(form->Config.Sprache, 4);
    EXPECT_EQ(marked(d), (std::vector<int>{4, 6}));
    EXPECT_EQ(d.windowTitle(), "OPZIONI");
    EXPECT_EQ(d.RadioGroup1->title(), "LINGUA");
    EXPECT_EQ(d.RadioGroup2->title(), "RS232-PORT");
    EXPECT_EQ(d.GroupBox1->title(), "ADATTATORI SERIALI");
    EXPECT_EQ(d.Label5->text(), "DISPOSITIVI PRESENTI");
    EXPECT_EQ(d.Button2->text(), "USARE COME COM1");
    EXPECT_EQ(d.Button3->text(), "AGGIORNARE");

    EXPECT_EQ(visibleFlags(), std::vector<int>{4});
    EXPECT_EQ(f.StringGrid1->Cells(0, 0), "  Parametro");
    EXPECT_EQ(f.StringGrid1->Cells(2, 0), "  Funzione");
    EXPECT_EQ(f.SpeedButton6->text(), " APRIRE FILE ");
    EXPECT_EQ(f.SpeedButton9->toolTip(), " OPZIONI ");
    EXPECT_EQ(f.SpeedButton11->text(), "NUOVI FILE");
    EXPECT_EQ(f.SpeedButton10->toolTip(), "PAGINA INIZIALE ULVO");
    EXPECT_EQ(f.SpeedButton1->toolTip(), " TUTTI I PARAMETRI DA PC -> PANNELLO DI COMANDO");
    EXPECT_EQ(f.Control->toolTip(), " PANNELLO DI COMANDO SELEZIONATO ");
    EXPECT_EQ(f.GroupBox3->title(), " APPUNTO ");

    EXPECT_EQ(form->Texts.TxtNoFileLoaded, "NESSUN FILE CARICATO!");
    EXPECT_EQ(form->Texts.TxtQuitQuestion, "ABBANDONARE PROGRAMMA?    FILE MEMORIZZATO?");
    EXPECT_EQ(form->Texts.TxtValueOutOfLimits, " VALORE DEL PARAMETRO NON VALIDO");
    EXPECT_EQ(form->Texts.TxtErrorListHeading, "PARAMETRO" + Blanks(34) + "ERRORE");
    EXPECT_EQ(form->Texts.TxtCompareHeading, " PARAMETRO       PC           PANNELLO DI COMANDO ");
    // These two groups stay in the old language unless the choice sets them as well.
    EXPECT_EQ(form->Texts.TxtCannotOpenFile, " IMPOSSIBILE APRIRE FILE!");
    using i18n::Texts;
    const std::pair<QString Texts::*, const char*> printWords[] = {
        {&Texts::TxtParamList, "LISTA DEI PARAMETRI"}, {&Texts::TxtPage, "PAGINA"},
        {&Texts::TxtNum, "NUM"},                       {&Texts::TxtValue, "VALORE"},
        {&Texts::TxtFunction, "FUNZIONE"},             {&Texts::TxtMin, "MIN"},
        {&Texts::TxtMax, "MAX"},                       {&Texts::TxtDate, "DATA"},
        {&Texts::TxtControl, "PANNELLO DI COMANDO"},   {&Texts::TxtFile, "FILE"},
        {&Texts::TxtMemo, "APPUNTO"}};
    for (const auto& [slot, text] : printWords) EXPECT_EQ(form->Texts.*slot, S(text));
    EXPECT_TRUE(form->Texts.TxtTransferDone.isEmpty());  // the transfer window's own, at its showing

    d.close();  // the close box
  });
  EXPECT_EQ(form->Config.Sprache, 4);
  EXPECT_EQ(f.SpeedButton6->text(), " APRIRE FILE ");
  EXPECT_EQ(options->windowTitle(), "OPZIONI");
  EXPECT_TRUE(requests(dialogs::Request::Message).empty());
}

TEST_F(OptionsTest, PortMovesAtOnceAndComFourReachesTheFileAtTheEnd) {
  TForm1& f = start();
  ASSERT_TRUE(transfer->SerialPort1->Open());
  openOptions([&](TForm2& d) {
    d.RadioButton9->click();
    EXPECT_EQ(form->Config.ComPort, 4);
    EXPECT_EQ(marked(d), (std::vector<int>{1, 9}));
    TSerialPort& port = *transfer->SerialPort1;
    EXPECT_EQ(port.ComNumber(), 4);
    ASSERT_TRUE(port.Open());
    port.SendByte('x');
    EXPECT_EQ(ports[3].Read(1), QByteArray("x"));
    d.Button1->click();
  });
  EXPECT_TRUE(requests(dialogs::Request::Message).empty());
  EXPECT_EQ(readCfg(), QByteArray("1\r\n1\r\n1\r\n"));  // nothing is written before the end
  f.show();
  EXPECT_TRUE(f.close());  // the end question is answered OK
  EXPECT_EQ(readCfg(), QByteArray("1\r\n4\r\n1\r\n"));
}

TEST_F(OptionsTest, MarkingTheMarkedButtonsRunsNothing) {
  TForm1& f = start("2\r\n1\r\n1\r\n");
  openOptions();
  // Marks that the handlers would overwrite.
  form->Texts.TxtNoAnswer = "untouched";
  f.SpeedButton3->setToolTip("untouched");
  options->setWindowTitle("untouched");
  int reopened = 0;
  const int user = transfer->SerialPort1->RegisterUser([&reopened](TSerialPort::PortEvent e) {
    if (e == TSerialPort::PortEvent::Opened) ++reopened;
  });
  openOptions([&](TForm2& d) {
    d.RadioButton2->click();
    d.RadioButton6->click();
    EXPECT_EQ(marked(d), (std::vector<int>{2, 6}));
  });
  EXPECT_EQ(form->Texts.TxtNoAnswer, "untouched");
  EXPECT_EQ(f.SpeedButton3->toolTip(), "untouched");
  EXPECT_EQ(options->windowTitle(), "untouched");
  EXPECT_EQ(reopened, 0);
  transfer->SerialPort1->UnregisterUser(user);  // the port outlives this test's body
  EXPECT_EQ(requests(dialogs::Request::Modal).size(), 2u);
}

// The transfer window takes its language when it is shown anew, not in the middle.
TEST_F(OptionsTest, LanguageChosenWhileTheTransferWindowIsOpenLeavesItsTexts) {
  start();
  transfer->show();
  i18n::AssignTransferSlots(form->Texts, 1);  // as its showing did
  const QString caption = transfer->windowTitle();
  openOptions([](TForm2& d) { d.RadioButton2->click(); });
  EXPECT_EQ(form->Texts.TxtNoAnswer, "CONTROL DOES NOT ANSWER");
  EXPECT_EQ(transfer->windowTitle(), caption);
  EXPECT_EQ(form->Texts.TxtTransferDone, S(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(form->Texts.TxtIdentical, S(" PC + STEUERUNG SIND IDENTISCH!"));
}

TEST_F(OptionsTest, MissingDeviceShowsTheSerialErrorOnceAndTheDialogStaysInUse) {
  TForm1& f = start();
  ASSERT_TRUE(transfer->SerialPort1->Open());
  LinkMissing(3);
  openOptions([&](TForm2& d) {
    d.RadioButton8->click();
    const auto errors = requests(dialogs::Request::Message);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Specified serial port doesn't exist.");
    EXPECT_EQ(errors[0].title, "Parlix PC Software");
    EXPECT_EQ(form->Config.ComPort, 3);
    EXPECT_EQ(transfer->SerialPort1->ComNumber(), 3);
    EXPECT_FALSE(transfer->SerialPort1->Open());

    // Still in use: a closed port only takes the number, the language still switches.
    d.RadioButton7->click();
    EXPECT_EQ(form->Config.ComPort, 2);
    EXPECT_EQ(transfer->SerialPort1->ComNumber(), 2);
    d.RadioButton5->click();
    EXPECT_EQ(d.windowTitle(), "OPCIONES");
    EXPECT_EQ(marked(d), (std::vector<int>{5, 7}));
    d.Button1->click();
  });
  EXPECT_EQ(requests(dialogs::Request::Message).size(), 1u);
  EXPECT_TRUE(f.Animation.Timer1->isActive());
  EXPECT_EQ(f.SpeedButton9->text(), " OPCIONES ");
  openOptions();  // and it opens again
  EXPECT_EQ(requests(dialogs::Request::Modal).size(), 2u);
}

// Two adapters under by-id names: the dialog lists them by their readable names, shows what
// each COM number names, and binding one writes the link to its stable name and moves the
// open port onto it.
TEST_F(OptionsTest, AdaptersAreListedAndBindingOneMovesTheOpenPortToIt) {
  PtyPort adapterA, adapterB;
  const QString nameA = dev.byId("usb-Parlix_Test_Adapter_A1-if00-port0");
  const QString nameB = dev.byId("usb-Parlix_Test_Adapter_B2-if00-port0");
  adapterA.LinkAt(nameA);
  adapterB.LinkAt(nameB);
  LinkMissing(3);
  QFile::remove(platform::PortLinkPath(4));  // COM4 is then ttyS3, which is not there
  start();
  ASSERT_TRUE(transfer->SerialPort1->Open());
  openOptions([&](TForm2& d) {
    EXPECT_EQ(d.Label1->text(), QString::fromStdString(ports[0].SlavePath()));
    EXPECT_EQ(d.Label2->text(), QString::fromStdString(ports[1].SlavePath()));
    EXPECT_EQ(d.Label3->text(), Dash());
    EXPECT_EQ(d.Label4->text(), Dash());
    EXPECT_EQ(d.Label4->toolTip(), dev.path() + "/ttyS3");
    EXPECT_EQ(listed(d), (std::vector<std::pair<QString, QString>>{
                             {"Parlix Test Adapter A1  (" + Number(adapterA) + ")", nameA},
                             {"Parlix Test Adapter B2  (" + Number(adapterB) + ")", nameB}}));
    EXPECT_EQ(d.GroupBox1->title(), "SERIELLE ADAPTER");
    EXPECT_EQ(d.Button2->text(), "ALS COM1 VERWENDEN");
    EXPECT_FALSE(d.Button2->isEnabled());  // nothing chosen yet

    d.RadioButton7->click();  // the port moves to COM2 as it stands
    d.ListBox1->setCurrentRow(1);
    EXPECT_EQ(d.Button2->text(), "ALS COM2 VERWENDEN");
    ASSERT_TRUE(d.Button2->isEnabled());
    d.Button2->click();

    EXPECT_EQ(QFile::symLinkTarget(platform::PortLinkPath(2)), nameB);
    EXPECT_EQ(d.Label2->toolTip(), nameB);
    EXPECT_NE(d.Label2->text(), Dash());
    EXPECT_EQ(d.Label1->text(), QString::fromStdString(ports[0].SlavePath()));
    EXPECT_EQ(d.ListBox1->currentRow(), 1);  // the choice survives the new look
    TSerialPort& port = *transfer->SerialPort1;
    EXPECT_EQ(port.ComNumber(), 2);
    ASSERT_TRUE(port.Open());
    port.SendByte('y');
    EXPECT_EQ(adapterB.Read(1), QByteArray("y"));
    EXPECT_TRUE(ports[1].Read(1, 100).isEmpty());
    // The focus is on OK, and Return, wherever the focus stands, is OK's: it closes the
    // dialog and refreshes nothing.
    EXPECT_EQ(d.focusWidget(), d.Button1);
    int refreshed = 0;
    QObject::connect(d.Button3, &QPushButton::clicked, [&] { ++refreshed; });
    for (QWidget* w : {static_cast<QWidget*>(d.Button1), static_cast<QWidget*>(d.Button3),
                       static_cast<QWidget*>(d.Button2)}) {
      d.show();
      w->setFocus();
      QTest::keyClick(w, Qt::Key_Return);
      EXPECT_FALSE(d.isVisible()) << "Return on " << w->objectName().toStdString() << d.Button3->text().toStdString();
    }
    EXPECT_EQ(refreshed, 0);
  });
  EXPECT_TRUE(requests(dialogs::Request::Message).empty());
  EXPECT_EQ(form->Config.ComPort, 2);
}

// A device server's address typed in beside the list: refused with the reason while it
// cannot be read; then COM2 names it, the open port moves onto a connection to it, and the
// address stands in the field whenever COM2 is marked.
TEST_F(OptionsTest, DeviceServerAddressIsBoundAsAnAdapterIs) {
  LoopbackPeer server;
  const QString url = server.Url("socket");
  start();
  ASSERT_TRUE(transfer->SerialPort1->Open());
  openOptions([&](TForm2& d) {
    EXPECT_EQ(d.Label6->text(), S("GERÄTESERVER IM NETZWERK"));
    EXPECT_EQ(d.Button4->text(), "ADRESSE ALS COM1");
    EXPECT_FALSE(d.Button4->isEnabled());  // no address yet
    d.RadioButton7->click();
    d.Edit1->setText("socket://10.1.2.3");
    EXPECT_EQ(d.Button4->text(), "ADRESSE ALS COM2");
    ASSERT_TRUE(d.Button4->isEnabled());
    d.Button4->click();
    const auto errors = requests(dialogs::Request::Message);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "socket://10.1.2.3: the port number is missing (rfc2217://HOST:PORT or socket://HOST:PORT)");
    EXPECT_EQ(QFile::symLinkTarget(platform::PortLinkPath(2)), QString::fromStdString(ports[1].SlavePath()));

    dialogs::ClearLog();
    d.Edit1->setText(url);
    d.Button4->click();
    EXPECT_TRUE(requests(dialogs::Request::Message).empty());
    // The link holds the address as its text.
    EXPECT_EQ(platform::PortDevicePath(2), url);
    EXPECT_EQ(d.Label2->toolTip(), url);
    TSerialPort& port = *transfer->SerialPort1;
    EXPECT_EQ(port.ComNumber(), 2);
    ASSERT_TRUE(port.Open());
    ASSERT_TRUE(server.Accept());
    port.SendByte('y');
    EXPECT_EQ(server.Read(1), QByteArray("y"));
    EXPECT_TRUE(ports[1].Read(1, 100).isEmpty());

    d.RadioButton6->click();
    d.Edit1->clear();
    d.RadioButton7->click();
    EXPECT_EQ(d.Edit1->text(), url);
    d.Button1->click();
  });
}

TEST_F(OptionsTest, BindingThatCannotBeWrittenShowsTheReason) {
  PtyPort adapter;
  adapter.LinkAt(dev.byId("usb-Parlix_Test_Adapter_A1-if00-port0"));
  ASSERT_TRUE(QFile::remove(platform::PortLinkPath(3)));
  ASSERT_TRUE(PutFile(platform::PortLinkPath(3) + "/kept", "a folder where the link belongs"));
  start("1\r\n3\r\n1\r\n");
  openOptions([&](TForm2& d) {
    dialogs::ClearLog();  // the port's own error at start-up
    d.ListBox1->setCurrentRow(0);
    d.Button2->click();
    const auto errors = requests(dialogs::Request::Message);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.startsWith(platform::PortLinkPath(3) + ": ")) << errors[0].text.toStdString();
    EXPECT_EQ(errors[0].title, "Parlix PC Software");
  });
  EXPECT_TRUE(QFileInfo(platform::PortLinkPath(3)).isDir());
}

// Without any device the list says so, in the language chosen; the refresh button finds an
// adapter plugged in while the dialog is open.
TEST_F(OptionsTest, NothingPresentIsSaidAndARefreshFindsANewAdapter) {
  start();
  openOptions([&](TForm2& d) {
    EXPECT_EQ(listed(d), (std::vector<std::pair<QString, QString>>{{S("KEIN GERÄT GEFUNDEN"), ""}}));
    d.ListBox1->setCurrentRow(0);
    EXPECT_FALSE(d.Button2->isEnabled());
    d.RadioButton2->click();
    EXPECT_EQ(listed(d), (std::vector<std::pair<QString, QString>>{{"NO DEVICE FOUND", ""}}));

    PtyPort adapter;
    adapter.LinkAt(dev.path() + "/ttyUSB0");
    d.Button3->click();
    EXPECT_EQ(listed(d), (std::vector<std::pair<QString, QString>>{{dev.path() + "/ttyUSB0", dev.path() + "/ttyUSB0"}}));
    d.ListBox1->setCurrentRow(0);
    EXPECT_TRUE(d.Button2->isEnabled());
    EXPECT_EQ(d.Button2->text(), "USE AS COM1");
  });
}

// Only a configuration edited by hand gets such values past the start.
TEST_F(OptionsTest, ValuesOutsideTheRangesMarkNothingUntilAButtonIsChosen) {
  TForm1& f = start();
  form->Config.Sprache = 6;
  form->Config.ComPort = 9;
  const QString heading = form->Texts.TxtErrorListHeading;
  openOptions([&](TForm2& d) {
    EXPECT_TRUE(marked(d).empty());
    EXPECT_EQ(d.windowTitle(), "OPTIONEN");
    EXPECT_EQ(d.RadioGroup1->title(), "SPRACHEINSTELLUNG");
    EXPECT_EQ(d.RadioGroup2->title(), "RadioGroup2");
    EXPECT_EQ(form->Texts.TxtErrorListHeading, heading);
    d.RadioButton3->click();
    d.RadioButton7->click();
  });
  EXPECT_EQ(form->Config.Sprache, 3);
  EXPECT_EQ(form->Config.ComPort, 2);
  EXPECT_EQ(f.SpeedButton8->text(), " IMPRIMER ");
}

// Without a script the dialog really runs modally; OK and the close box both end it.
TEST_F(OptionsTest, OkAndTheCloseBoxEndTheModalRun) {
  TForm1& f = start();
  f.show();
  dialogs::SetResponder(nullptr);
  const std::function<void()> ends[] = {[this] { options->Button1->click(); },
                                        [this] { options->close(); }};
  for (const auto& end : ends) {
    bool ended = false;
    QTimer::singleShot(0, options, [&] {
      EXPECT_TRUE(options->isVisible());
      EXPECT_TRUE(options->isModal());
      end();
      ended = true;
    });
    // Should the dialog stay open, the test ends it rather than hang.
    QTimer::singleShot(5000, options, [this] { options->done(0); });
    f.SpeedButton9->click();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(options->isVisible());
  }
  EXPECT_EQ(form->Config.Sprache, 1);
}

}  // namespace
