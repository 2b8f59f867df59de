// The main window's glue for the five transfer buttons: the checks before a command, and
// what the transfer window needs from the main window while it runs one (the selected
// row, the control designation, the file, the grid's value cells, the animation timer).
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
#include "link/ui/TForm3.h"
#include "link/ui/WritableCheck.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/ui/Dialogs.h"

namespace {

bool NoParamSelected(const TForm1& f) {
  const int row = f.StringGrid1->Row();
  return row < 1 || f.StringGrid1->Cells(0, row) == platform::DecodeCp850(kHeadingNum);
}

// What the transfer window needs of this window: the request of a command, the grid's value
// cells, the end of a command, pending edits, the animation. Handed again before every
// command, so a transfer window never acts for another main window.
void HookUpTransferWindow(TForm1& f, TForm3& transfer) {
  transfer.Hooks.OnCommandRequest = [&f] {
    CommandRequest request;
    request.selectedRow = f.StringGrid1->Row();
    request.control = f.Control->text();
    request.comPort = f.Config.ComPort;
    request.fileName = f.AktFile->text();
    return request;
  };
  transfer.Hooks.OnValueStored = [&f](int row, const QByteArray& text) {
    f.StringGrid1->SetCells(1, row, platform::DecodeCp850(FormatValueCell(text)));
    // A value typed and stored before must not come back over the one just brought in
    // when the field is left; one still being typed stays.
    if (row == f.StringGrid1->Row() && !f.AktParWert->isModified()) f.AktParWert->clear();
    f.Marks.ShowRowState(row);
  };
  transfer.Hooks.OnCommandEnded = [&f](ServiceRecord& record) { TransferCommandEnded(f, record); };
  transfer.Hooks.CommitPendingEdit = [&f] { return f.CommitPendingEdit(); };
  transfer.Hooks.OnFormClose = [&f] { f.Animation.Timer1->start(); };
}

void StartTransfer(TForm1& f, TransferCommands command) {
  if (!f.CommitPendingEdit()) return;
  if (!f.Set.FileLoaded) {
    dialogs::Error(f.Texts.TxtNoFileLoaded);
    return;
  }
  TForm3* transfer = f.Windows.Transfer();
  if (!transfer || transfer->Busy()) return;
  const bool single = command == TransferCommands::WriteOne || command == TransferCommands::ReadOne;
  if (single && NoParamSelected(f)) {
    dialogs::Error(f.Texts.TxtNoParamSelected);
    return;
  }
  // A value the control would not hold as it stands ("abc" as 0, 300 in a byte as 44):
  // nothing is sent, and the box names every such row.
  if (command == TransferCommands::WriteOne || command == TransferCommands::WriteAll) {
    QList<int> rows;
    if (command == TransferCommands::WriteOne)
      rows << f.StringGrid1->Row();
    else
      for (int row = f.Set.FirstParamRow(); row != 0; row = f.Set.NextParamRow(row)) rows << row;
    if (!ValuesWritable(f.Set, f.Texts, rows, transfer->Engine().Link(), f.Control->text())) return;
  }
  // Write-all pauses the status animation; closing the transfer window resumes it.
  if (command == TransferCommands::WriteAll) f.Animation.Timer1->stop();

  HookUpTransferWindow(f, *transfer);
  transfer->PrepareFor(command);
  transfer->show();
}

}  // namespace

void TForm1::SpeedButton1Click() { StartTransfer(*this, TransferCommands::WriteAll); }
void TForm1::SpeedButton2Click() { StartTransfer(*this, TransferCommands::WriteOne); }
void TForm1::SpeedButton3Click() { StartTransfer(*this, TransferCommands::ReadAll); }
void TForm1::SpeedButton4Click() { StartTransfer(*this, TransferCommands::ReadOne); }
void TForm1::SpeedButton5Click() { StartTransfer(*this, TransferCommands::Compare); }
