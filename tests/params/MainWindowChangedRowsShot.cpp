// Photographs the main window with changed rows: starts it in the language of the
// configuration file, opens the demo set from the folder of parameter files (where the first
// start puts it), changes three values and one comment as the edit strip stores them,
// selects another row and saves the screen. scripts/screenshot runs it under a virtual
// display, with the data root a user has.
// Usage: changed_rows_shot <png file>   (the data root as the program finds it; PARLIX_SHARE
// names the folder of the demo set)
#include <QLineEdit>
#include <QToolButton>

#include "app/TForm1.h"
#include "platform/DataRoot.h"
#include "platform/ui/Dialogs.h"
#include "support/WindowShot.h"

namespace {

// Row r given a value and a comment, as leaving the two fields stores them.
void Change(TForm1& f, int row, const QString& value, const QString& comment = {}) {
  f.StringGrid1->SetRow(row);
  f.AktParWert->setText(value);
  f.CloseParam();
  if (comment.isEmpty()) return;
  f.KundeParam->setText(comment);
  f.CloseKundeParam();
}

}  // namespace

int main(int argc, char** argv) {
  return RunWindowShot(argc, argv, [](const QString& png) {
    dialogs::SetResponder([](const dialogs::Request&) {
      return dialogs::Answer{0, platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "QM52DEMO.PAR", 1};
    });
    TForm1 form;
    form.show();
    RunEventsAWhile(500);
    form.SpeedButton6->click();
    Change(form, 2, QStringLiteral("4200"));
    Change(form, 5, QStringLiteral("1500"), QStringLiteral("NACH NADELWECHSEL"));
    Change(form, 11, QStringLiteral("60"));
    form.StringGrid1->SetRow(7);
    form.StringGrid1->setFocus();
    RunEventsAWhile(800);
    return SaveScreen(png);
  });
}
