// Photographs the options dialog over the main window: starts the two windows in the
// language of the configuration file, opens the dialog with the options button and saves
// the screen while it is open. scripts/screenshot runs it under a virtual display.
// Usage: options_dialog_shot <png file>   (PARLIX_HOME names the data root)
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <cstdio>

#include "app/TForm1.h"
#include "i18n/ui/TForm2.h"
#include "platform/ui/Dialogs.h"

namespace {

void RunEvents(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <png file>\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  bool saved = false;
  dialogs::SetResponder([&](const dialogs::Request& request) {
    dialogs::Answer answer{0, {}, 1};
    if (request.type != dialogs::Request::Modal || !request.dialog) return answer;
    request.dialog->show();
    RunEvents(800);
    saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out);
    request.dialog->hide();
    return answer;
  });
  TForm1 form;
  new TForm2(form.Config, form.Texts, &form);
  form.show();
  RunEvents(800);
  form.SpeedButton9->click();
  if (!saved) std::fprintf(stderr, "could not save %s\n", argv[1]);
  return saved ? 0 : 1;
}
