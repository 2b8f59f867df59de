// Photographs the options dialog over the main window: starts the two windows in the
// language of the configuration file, opens the dialog with the options button and saves
// the screen while it is open. scripts/screenshot runs it under a virtual display.
// Usage: options_dialog_shot <png file>   (PARLIX_HOME names the data root)
#include <QToolButton>

#include "app/TForm1.h"
#include "i18n/ui/TForm2.h"
#include "platform/ui/Dialogs.h"
#include "support/WindowShot.h"

int main(int argc, char** argv) {
  return RunWindowShot(argc, argv, [](const QString& png) {
    bool saved = false;
    dialogs::SetResponder([&](const dialogs::Request& request) {
      dialogs::Answer answer{0, {}, 1};
      if (request.type != dialogs::Request::Modal || !request.dialog) return answer;
      request.dialog->show();
      RunEventsAWhile(800);
      saved = SaveScreen(png);
      request.dialog->hide();
      return answer;
    });
    TForm1 form;
    new TForm2(form.Config, form.Texts, &form);
    form.show();
    RunEventsAWhile(800);
    form.SpeedButton9->click();
    return saved;
  });
}
