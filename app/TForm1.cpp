#include "app/TForm1.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "config/ConfigFile.h"
#include "history/HistoryKeeper.h"
#include "platform/ui/Fonts.h"
#include "app/handlers/MainWindowGlue.h"
#include "app/handlers/MainWindowLanguage.h"
#include "i18n/FixedTexts.h"
#include "link/ServiceLog.h"
#include "link/ui/TForm3.h"
#include "platform/DemoSet.h"
#include "platform/ui/Dialogs.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(i18n::fixed::MainWindowCaption());
  setFont(FormFont());

  BuildCanvas(*this);
  BuildControls(*this);
  HookUpEditing(*this);
  Marks.HookUp();
  HookUpShortcuts(*this);
  HookUpDrops(*this);
  i18n::ApplyDesignTexts(*this);

  // The window fills the desktop's work area.
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(Qt::WindowMaximized);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  if (startupDone_) return;
  Label1->setText(i18n::fixed::VersionLabel());
  Label4->setText(QStringLiteral(" "));
  startupDone_ = true;

  QString warning;
  configStorable_ = config::LoadConfiguration(&Config, &warning);
  if (!warning.isEmpty()) dialogs::Warning(warning);
  i18n::ApplyLanguageAtStart(*this);
  // The open dialog starts in the folder of parameter files: on the first start it is made,
  // with the demo set in it. Where it cannot be, the dialog starts elsewhere; the settings'
  // warning above has named the data root's trouble.
  QString reason;
  platform::ProvideParamFolder(QStringLiteral("C:\\vivozazi\\"), &reason);

  History.ShowMachineName();
  StartZeit = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  Animation.AnimFrame = 0;
}

void TForm1::FormCloseQuery(bool& CanClose) {
  // A value still being typed is stored first, as the buttons store it, so that the question
  // knows of it; one outside its limits keeps the program open with its box.
  if (!CommitPendingEdit()) {
    CanClose = false;
    return;
  }
  // Nothing is stored here. Changes get a question of their own, which keeps them by
  // default; without any, the question reminds the user to store the file.
  CanClose = Set.Edits.ChangesWith(Set, ShownTexts(*this)).Any() ? Marks.MayDiscardChanges(true)
                                                            : dialogs::ConfirmOkCancel(Texts.TxtQuitQuestion);
}

void TForm1::FormClose() {
  // Without a usable folder the settings cannot be kept; the user was told at start.
  if (configStorable_) config::StoreConfiguration(Config);
}

void TForm1::EndOnSignal(int signal) {
  if (TForm3* transfer = Windows.Transfer()) transfer->EndForQuit();
  // Nobody is there to answer a box: a failure goes to the service log and to standard
  // error, and the program ends all the same.
  try {
    FormClose();
  } catch (const std::exception& e) {
    const QString failure = QString::fromUtf8(e.what());
    ServiceLog log;
    QString reason;
    if (!log.Append(FormatEndFailure(QDateTime::currentDateTime(), QStringLiteral("window"), signal, failure), &reason))
      std::fprintf(stderr, "parlix: %s\n", qPrintable(ServiceLogFailureText(log.FilePath(), reason)));
    std::fprintf(stderr, "parlix: %s\n", qPrintable(failure));
  }
}

void TForm1::Timer1Timer() {
  TForm3* transfer = Windows.Transfer();
  Label4->setText(QString::number(transfer ? transfer->Engine().Link().LinkKind : 0));
  if (const QPixmap* frame = Animation.NextFrame()) PaintBox1->Draw(*frame);
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  // A write failure is reported by the application's error box; the window still closes.
  FormClose();
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormCreate();
  QWidget::changeEvent(event);
}
