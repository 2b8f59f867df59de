#include "i18n/ui/TForm2.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <iterator>

#include "config/PortMachines.h"
#include "config/Settings.h"
#include "i18n/FixedTexts.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowRoom.h"

namespace {

QWidget* BorderlessPanel(QWidget* parent, int l, int t, int w, int h) {
  auto* panel = new QWidget(parent);
  panel->setGeometry(l, t, w, h);
  return panel;
}

// A frame with a caption and no items of its own; the buttons stand on the panel above it.
QGroupBox* Frame(QWidget* panel, int l, int t, int w, int h) {
  auto* frame = new QGroupBox(panel);
  frame->setGeometry(l, t, w, h);
  return frame;
}

// A button changing from unmarked to marked runs its handler, whether the user or the
// program marked it; marking a marked button runs nothing.
QRadioButton* ChoiceButton(QWidget* panel, int left, int top, const QString& caption,
                           std::function<void()> handler) {
  auto* button = new QRadioButton(caption, panel);
  button->setGeometry(left, top, 113, 17);
  QObject::connect(button, &QRadioButton::toggled, button, [handler](bool marked) {
    if (marked) handler();
  });
  return button;
}

}  // namespace

TForm2::TForm2(config::Settings& settings, i18n::Texts& texts, QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts) {
  const i18n::OptionsTexts design = i18n::DesignOptionsTexts();
  setWindowTitle(design.caption);
  setFont(FormFont());
  // Outer size 435 x 375 with a dialog frame; silver, frames and buttons in black.
  // The adapter panel widens it to the right of the design's controls, its network
  // address and the history's server deepen it.
  room_ = new WindowRoom(this, QSize(753, 478), false);
  QWidget* canvas = room_->Canvas();
  QPalette silver = palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  silver.setColor(QPalette::WindowText, Qt::black);
  silver.setColor(QPalette::ButtonText, Qt::black);
  // The bind button waits for a choice; it must look so.
  silver.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
  setPalette(silver);
  setAutoFillBackground(true);

  // Each panel is its own exclusive group of buttons.
  Panel2 = BorderlessPanel(canvas, 8, 32, 201, 249);
  RadioGroup1 = Frame(Panel2, 8, 0, 185, 241);
  RadioGroup1->setTitle(design.languageFrame);
  RadioButton1 = ChoiceButton(Panel2, 32, 48, i18n::LanguageButtonCaption(1),
                              [this] { RadioButton1Click(); });
  RadioButton2 = ChoiceButton(Panel2, 32, 80, i18n::LanguageButtonCaption(2),
                              [this] { RadioButton2Click(); });
  RadioButton3 = ChoiceButton(Panel2, 32, 112, i18n::LanguageButtonCaption(3),
                              [this] { RadioButton3Click(); });
  RadioButton4 = ChoiceButton(Panel2, 32, 144, i18n::LanguageButtonCaption(4),
                              [this] { RadioButton4Click(); });
  RadioButton5 = ChoiceButton(Panel2, 32, 176, i18n::LanguageButtonCaption(5),
                              [this] { RadioButton5Click(); });

  Panel1 = BorderlessPanel(canvas, 224, 24, 193, 257);
  RadioGroup2 = Frame(Panel1, 8, 8, 177, 241);
  RadioGroup2->setTitle(design.portFrame);
  using i18n::fixed::PortButtonCaption;
  RadioButton6 = ChoiceButton(Panel1, 16, 56, PortButtonCaption(1),
                              [this] { RadioButton6Click(); });
  RadioButton7 = ChoiceButton(Panel1, 16, 88, PortButtonCaption(2),
                              [this] { RadioButton7Click(); });
  RadioButton8 = ChoiceButton(Panel1, 16, 120, PortButtonCaption(3),
                              [this] { RadioButton8Click(); });
  RadioButton9 = ChoiceButton(Panel1, 16, 152, PortButtonCaption(4),
                              [this] { RadioButton9Click(); });

  Button1 = new QPushButton(i18n::fixed::OkCaption(), canvas);
  Button1->setGeometry(176, 304, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

  BuildAdapterPanel();
  BuildMachineField();
  BuildRemoteField();
  // Tab goes as the dialog reads: the language column, the port column with the machine
  // below it, the adapter column top to bottom, the history's server below them, then OK.
  QWidget* const order[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                            RadioButton6, RadioButton7, RadioButton8, RadioButton9, MachineEdit,
                            ListBox1,     Button2,      Button3,      Edit1,        Button4,
                            RemoteEdit,   Button1};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

TForm2::~TForm2() = default;

QRadioButton* TForm2::LanguageButton(int lang) const {
  QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4,
                                   RadioButton5};
  return i18n::IsLanguage(lang) ? buttons[lang - 1] : nullptr;
}

QRadioButton* TForm2::PortButton(int port) const {
  QRadioButton* const buttons[] = {RadioButton6, RadioButton7, RadioButton8, RadioButton9};
  return port >= 1 && port <= 4 ? buttons[port - 1] : nullptr;
}

void TForm2::MarkLanguage(int lang) {
  QRadioButton* button = LanguageButton(lang);
  if (!button) return;
  button->setChecked(true);
  const i18n::OptionsTexts texts = i18n::OptionsDialogTexts(lang);
  RadioGroup1->setTitle(texts.languageFrame);
  RadioGroup2->setTitle(texts.portFrame);
}

void TForm2::MarkPort(int port) {
  if (QRadioButton* button = PortButton(port)) button->setChecked(true);
}

void TForm2::RadioButton1Click() { ChooseLanguage(1); }
void TForm2::RadioButton2Click() { ChooseLanguage(2); }
void TForm2::RadioButton3Click() { ChooseLanguage(3); }
void TForm2::RadioButton4Click() { ChooseLanguage(4); }
void TForm2::RadioButton5Click() { ChooseLanguage(5); }
void TForm2::RadioButton6Click() { ChoosePort(1); }
void TForm2::RadioButton7Click() { ChoosePort(2); }
void TForm2::RadioButton8Click() { ChoosePort(3); }
void TForm2::RadioButton9Click() { ChoosePort(4); }

void TForm2::Button1Click() {
  if (MachineNameAccepted()) close();
}

void TForm2::ChooseLanguage(int lang) {
  settings_.Sprache = lang;
  if (ApplyToMainWindow) ApplyToMainWindow(lang);
  const i18n::OptionsTexts texts = i18n::OptionsDialogTexts(lang);
  RadioGroup1->setTitle(texts.languageFrame);
  RadioGroup2->setTitle(texts.portFrame);
  setWindowTitle(texts.caption);
  ApplyAdapterTexts(lang);
  ApplyMachineTexts(lang);
  i18n::AssignOptionsSlots(texts_, lang);
  // The message for an unreadable file and the print words follow too, so that nothing
  // stays in the old language until the next start.
  i18n::AssignFileAndPrintWordSlots(texts_, lang);
}

void TForm2::ChoosePort(int port) {
  // The name typed belongs to the port it was typed for; the new port shows its own.
  if (port != settings_.ComPort) {
    KeepMachineName(settings_.ComPort);
    MachineEdit->setText(config::MachineOnPort(port));
  }
  settings_.ComPort = port;
  ShowNetworkBinding();
  UpdateBindButton();
  if (!MovePort) return;
  // An open port moves to the new device at once; a device that is missing or busy is
  // reported in the error box and the dialog stays in use, with the port closed.
  DeliverReportingErrors([this, port] {
    MovePort(port);
    return true;
  });
}
