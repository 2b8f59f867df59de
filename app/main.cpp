// Parlix PC Software: start-up in the order the windows depend on.
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "about/ui/TCopyRight.h"
#include "app/Application.h"
#include "app/EndSignals.h"
#include "app/StartArguments.h"
#include "app/TForm1.h"
#include "platform/BoxTexts.h"
#include "i18n/ui/TForm2.h"
#include "link/ui/TForm3.h"
#include "print/ui/TForm4.h"

namespace {

void Say(FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

// While Qt starts: a platform that cannot be started is Qt's fatal error, which would abort.
// It is said in a sentence instead, and the program ends with status 1. Qt's hook is a plain
// function without room for state, so the handler it passes the rest on to is kept here.
QtMessageHandler g_qtMessages = nullptr;
void StartingQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    g_qtMessages(type, context, message);
    return;
  }
  Q_UNUSED(message);  // Qt's warnings before it have named the cause
  const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
  Say(stderr, QStringLiteral("parlix: the window cannot be shown: no display could be opened%1; run it on a "
                             "desktop (parlix-cli works without one)\n")
                  .arg(display.isEmpty() ? QString() : QStringLiteral(" (DISPLAY=%1)").arg(display)));
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Answered without a display.
  const StartArguments early = EarlyStartArguments(argc, argv);
  if (early.action == StartArguments::Help) {
    Say(stdout, StartUsage());
    return 0;
  }
  if (early.action == StartArguments::Version) {
    Say(stdout, StartVersion());
    return 0;
  }
  if (early.action == StartArguments::UsageError) {
    Say(stderr, QStringLiteral("parlix: %1\n\n%2").arg(early.error, StartUsage()));
    return 64;
  }
  if (const QString missing = MissingDisplay(argc, argv); !missing.isEmpty()) {
    Say(stderr, QStringLiteral("parlix: %1; run it on a desktop (parlix-cli works without one)\n").arg(missing));
    return 1;
  }

  g_qtMessages = qInstallMessageHandler(StartingQtMessage);
  TApplication app(argc, argv);
  qInstallMessageHandler(g_qtMessages);
  const StartArguments given = ParseStartArguments(TApplication::arguments());
  if (given.action == StartArguments::UsageError) {
    Say(stderr, QStringLiteral("parlix: %1\n\n%2").arg(given.error, StartUsage()));
    return 64;
  }

  // The splash is shown and painted before the title is set and the windows are created,
  // so that it is on screen while they are built. Its timer ends it.
  QPointer<TCopyRight> splash = ShowSplash();

  TApplication::setApplicationName(ApplicationTitle());
  // The first window created is the main window; the others stay hidden until used.
  // They belong to it, so closing the main window ends the program.
  auto* main = new TForm1;
  new TForm2(main->Config, main->Texts, main);
  new TForm3(main->Config, main->Texts, main->Set, main);
  new TForm4(main->Config, main->Texts, main->Set, main);
  // Ended from outside (the session, a terminal, kill): as a quit, without its questions.
  WatchEndSignals([main](int signal) {
    main->EndOnSignal(signal);
    QCoreApplication::exit(128 + signal);
  });
  main->show();
  // A window manager keeps the splash on top; on a bare X server it goes over here.
  if (splash) splash->raise();
  // The file given is opened once the window is there, as the open button opens one.
  if (!given.file.isEmpty())
    QTimer::singleShot(0, main, [main, file = given.file] {
      main->OpenParamFileAt(file);
      main->StringGrid1->setFocus();
    });

  const int result = app.exec();
  delete splash;  // still there only when the program ended within its three seconds
  delete main;
  return result;
}
