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

void TakeMainWindowInputs(print::PrintInputs& in) {
  if (!Form1) return;
  in.startTime = Form1->StartZeit;
  in.control = Form1->Control->text();
  in.file = Form1->AktFile->text();
  // One printed line per memo paragraph, as the file keeps them; an empty memo is one
  // empty line.
  in.memoLines.clear();
  const QTextDocument* doc = Form1->Memo->document();
  for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) in.memoLines << b.text();
  in.logo = kLogo;
}

}  // namespace

void TForm1::SpeedButton8Click() {
  if (!CommitPendingEdit()) return;
  if (!Form4) return;
  Form4->MainWindowInputs = TakeMainWindowInputs;
  Form4->show();
  Form4->raise();
  Form4->activateWindow();
}
