// The main window's glue for printing: its print button opens the print options dialog,
// and the dialog reads the memo, the status fields and the logo from the main window.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "app/TForm1.h"
#include "print/ui/TForm4.h"

namespace {

// The picture Image1 shows; printed from the drawing itself, so it stays sharp on paper.
const QString kLogo = QStringLiteral(":/pictures/logo.svg");

void TakeMainWindowInputs(const TForm1& f, print::PrintInputs& in) {
  in.startTime = f.StartZeit;
  in.control = f.Control->text();
  in.file = f.AktFile->text();
  // One printed line per memo paragraph, as the file keeps them; an empty memo is one
  // empty line.
  in.memoLines.clear();
  const QTextDocument* doc = f.Memo->document();
  for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) in.memoLines << b.text();
  in.logo = kLogo;
}

}  // namespace

void TForm1::SpeedButton8Click() {
  if (!CommitPendingEdit()) return;
  TForm4* printing = Windows.Print();
  if (!printing) return;
  printing->MainWindowInputs = [this](print::PrintInputs& in) { TakeMainWindowInputs(*this, in); };
  printing->show();
  printing->raise();
  printing->activateWindow();
}
