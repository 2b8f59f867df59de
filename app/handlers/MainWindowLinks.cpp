// The main window's two link buttons: the maker's homepage and its new parameter files.
#include "about/Maker.h"
#include "about/WebLinks.h"
#include "app/TForm1.h"

void TForm1::SpeedButton10Click() {
  if (CommitPendingEdit()) OpenWebAddress(maker::HomepageAddress());
}

void TForm1::SpeedButton11Click() {
  if (CommitPendingEdit()) OpenWebAddress(maker::NewFilesAddress());
}
