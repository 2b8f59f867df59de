// Parlix PC Software: start-up in the order the windows depend on.
#include <QPointer>

#include "about/ui/TCopyRight.h"
#include "app/Application.h"
#include "app/TForm1.h"
#include "platform/BoxTexts.h"
#include "i18n/ui/TForm2.h"
#include "link/ui/TForm3.h"
#include "print/ui/TForm4.h"
#include "serial/ui/WindowHooks.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);

  // The splash is shown and painted before the title is set and the windows are created,
  // so that it is on screen while they are built. Its timer ends it.
  QPointer<TCopyRight> splash = ShowSplash();

  TApplication::setApplicationName(ApplicationTitle());
  // The port asks through the window layer: its selection dialog and the error box.
  InstallSerialWindowHooks();

  // The first window created is the main window; the others stay hidden until used.
  // They belong to it, so closing the main window ends the program.
  auto* main = new TForm1;
  new TForm2(main->Config, main->Texts, main);
  new TForm3(main->Config, main->Texts, main->Set, main);
  new TForm4(main->Config, main->Texts, main->Set, main);
  Form1->show();
  // A window manager keeps the splash on top; on a bare X server it goes over here.
  if (splash) splash->raise();

  const int result = app.exec();
  delete splash;  // still there only when the program ended within its three seconds
  delete Form1;
  return result;
}
