/*
 * Offers the three DruckModus choices and prints the parameter list through the print painter.
 * Every activation re-marks the choice from settings_ and applies the language's texts. A click
 * writes DruckModus straight into settings_, and OK runs PrintJob, which gathers the inputs, shows
 * the system print dialog, lays out and paints the pages, and reports any failure; the dialog is
 * hidden afterwards in every case.
 */
#include "print/ui/TForm4.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "i18n/LanguageTables.h"
#include "params/ParameterSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WindowRoom.h"
#include "print/ui/PrintPainter.h"

namespace {

// All three choices share x, width and height and differ only in their top edge, spaced 32 apart.
QRadioButton* Choice(QWidget* parent, int top, const QString& caption) {
  auto* b = new QRadioButton(caption, parent);
  b->setGeometry(40, top, 113, 17);
  return b;
}

}  // namespace

TForm4::TForm4(config::Settings& settings, const i18n::Texts& texts, const ParameterSet& set, QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts), set_(set) {
  setWindowTitle(i18n::DesignPrintTexts().caption);
  setFont(FormFont());
  // Design size 258 x 257 with its frame, at 366/203.
  move(366, 203);
  room_ = new WindowRoom(this, QSize(250, 230), false);
  QWidget* canvas = room_->Canvas();

  // The group box only frames the choices; the buttons themselves are children of the canvas.
  RadioGroup1 = new QGroupBox(i18n::DesignPrintFrame(), canvas);
  RadioGroup1->setGeometry(32, 24, 185, 145);
  // The choices are the form's own, not the frame's: one checked unchecks the others.
  const i18n::PrintTexts design = i18n::DesignPrintTexts();
  RadioButton1 = Choice(canvas, 64, design.withMemo);
  RadioButton2 = Choice(canvas, 96, design.withoutMemo);
  RadioButton3 = Choice(canvas, 128, design.memoOnly);
  Button1 = new QPushButton(QStringLiteral("OK"), canvas);
  Button1->setGeometry(88, 192, 75, 25);
  // Its one button: Return prints, wherever the focus stands.
  Button1->setDefault(true);

  connect(RadioButton1, &QRadioButton::clicked, this, &TForm4::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm4::RadioButton2Click);
  connect(RadioButton3, &QRadioButton::clicked, this, &TForm4::RadioButton3Click);
  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

TForm4::~TForm4() = default;

void TForm4::changeEvent(QEvent* event) {
  // Only gaining activation triggers this; losing it does not.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
  QDialog::changeEvent(event);
}

void TForm4::FormActivate() {
  MarkChoice();
  // For an unknown language the design texts stay, but the choice has already been marked.
  if (!i18n::IsLanguage(settings_.Sprache)) return;
  const i18n::PrintTexts texts = i18n::PrintDialogTexts(settings_.Sprache);
  setWindowTitle(texts.caption);
  // The frame title comes from the main window's texts, while the rest comes from the print dialog
  // table.
  RadioGroup1->setTitle(texts_.TxtParamList);
  RadioButton1->setText(texts.withMemo);
  RadioButton2->setText(texts.withoutMemo);
  RadioButton3->setText(texts.memoOnly);
}

void TForm4::MarkChoice() {
  // DruckModus 1, 0 and 2 map to the first, second and third button; any other value leaves marked
  // null, so all three are unchecked.
  QRadioButton* marked = settings_.DruckModus == 1   ? RadioButton1
                         : settings_.DruckModus == 0 ? RadioButton2
                         : settings_.DruckModus == 2 ? RadioButton3
                                           : nullptr;
  // Exclusive buttons cannot all be unchecked; for a while they are not exclusive.
  for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) {
    b->setAutoExclusive(false);
    b->setChecked(b == marked);
    b->setAutoExclusive(true);
  }
}

// Each click changes the shared settings at once, not only when OK is pressed.
void TForm4::RadioButton1Click() { settings_.DruckModus = 1; }
void TForm4::RadioButton2Click() { settings_.DruckModus = 0; }
void TForm4::RadioButton3Click() { settings_.DruckModus = 2; }

void TForm4::Button1Click() {
  // Hidden also when a failure leaves the print job early.
  struct HideAfter {
    QDialog* dialog;
    ~HideAfter() { dialog->hide(); }
  } hideAfter{this};
  PrintJob();
}

void TForm4::PrintJob() {
  // Without a loaded file, neither the print dialog nor a printout appears.
  if (!set_.FileLoaded) {
    dialogs::Error(texts_.TxtNoFileLoaded);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // The list is laid out for A4, whatever the country of the machine says.
  printer.setPageSize(QPageSize(QPageSize::A4));
  print::PrintInputs in = print::SharedPrintInputs(settings_, texts_);
  in.set = &set_;
  // If nothing was installed, the start time, control, file, memo and logo stay empty.
  if (MainWindowInputs) MainWindowInputs(in);
  const QString name = QFileInfo(in.file).completeBaseName();
  // The job name is the file's name without its last suffix, for example "plant.v2" for
  // ".../plant.v2.txt", or the list's title word when there is no file.
  printer.setDocName(name.isEmpty() ? in.words.paramList : name);

  QPrintDialog dialog(&printer, this);
  if (dialogs::RunModal(&dialog) != QDialog::Accepted) return;

  QString reason;
  bool printed = false;
  {
    struct WaitCursor {
      WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
      ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    } wait;
    printed =
        print::PrintPages(print::LayOutPrintout(in, print::PrintTextWidth()), printer, &reason);
  }
  if (!printed) ShowErrorBox(reason);
}
