// The main window's glue for the machines' history: the point each transfer command leaves,
// the history button with its dialog, and a point's values taken into the table.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "app/TForm1.h"
#include "config/PortMachines.h"
#include "config/Settings.h"
#include "history/HistoryKeeper.h"
#include "history/MachineNames.h"
#include "history/ui/HistoryDialog.h"
#include "i18n/HistoryTexts.h"
#include "i18n/ui/TForm2.h"
#include "link/ServiceLog.h"
#include "link/ui/TForm3.h"
#include "params/EditState.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"

namespace {

ParamFile SetInHand(const TForm1& f) {
  return f.Set.ToFile(platform::EncodeCp850(f.Control->text()), f.MemoLines());
}

// The name the user gave in the options dialog (at start: the one kept for the port);
// empty for none.
QString GivenName(const TForm1& f) {
  if (const TForm2* options = f.Windows.Options()) return options->MachineName();
  return config::MachineOnPort(f.Config.ComPort);
}

}  // namespace

QString TForm1::MachineInHand() const {
  const QString given = GivenName(*this);
  return given.isEmpty() ? history::DefaultMachineName(platform::EncodeCp850(Control->text())) : given;
}

void TForm1::ShowMachineName() {
  const QString name = GivenName(*this);
  const QRect field(8, 21, GroupBox1->width() - 16, GroupBox1->height() - 26);
  const int width = name.isEmpty() ? 0 : MachineField->fontMetrics().horizontalAdvance(name) + 4;
  MachineField->setText(name);
  MachineField->setToolTip(i18n::HistoryTextsOf(Config.Sprache).machineFrame);
  MachineField->setGeometry(field.right() + 1 - width, field.top(), width, field.height());
  MachineField->setVisible(!name.isEmpty());
  Control->setGeometry(field.adjusted(0, 0, name.isEmpty() ? 0 : -width - 8, 0));
}

void TForm1::KeepHistoryPoint(ServiceRecord& record) {
  TForm3* transfer = Windows.Transfer();
  if (!transfer) return;
  if (!historyKeeper_) {
    historyKeeper_ = std::make_unique<history::Keeper>(QStringLiteral("window"));
    // The box waits until the engine's step is over, so the engine never runs inside it. A
    // machine kept under its control type's name is said in the history dialog, not in a box
    // in the middle of the work.
    historyKeeper_->onFailure = [this](const QString& message) {
      QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
    };
    // A command cut short is said by the transfer window already; that it left no first
    // point needs no box of its own.
    historyKeeper_->onNoFirstPoint = [](const QString&) {};
  }
  historyKeeper_->Keep(SetInHand(*this), history::FactsOf(record, transfer->Engine().State(), GivenName(*this)));
}

void TForm1::SpeedButton12Click() {
  if (!CommitPendingEdit()) return;
  if (!Set.FileLoaded && GivenName(*this).isEmpty()) {
    dialogs::Error(Texts.TxtNoFileLoaded);
    return;
  }
  // Values taken in while a command still brings its own in would mix the two.
  if (TForm3* transfer = Windows.Transfer(); transfer && transfer->Busy()) return;
  HistoryDialog dialog(this);
  dialog.TableNow = [this] { return SetInHand(*this); };
  dialog.OnTake = [this](const QList<history::RowDifference>& rows) { TakeHistoryValues(rows); };
  const int row = StringGrid1->Row();
  const QByteArray num = row >= 1 && row <= Set.EntryCount() && !Set.IsHeadingRow(row) ? Set.ParNum[row] : QByteArray();
  dialog.ShowMachine(MachineInHand(), !GivenName(*this).isEmpty(), num, Config.Sprache);
  dialogs::RunModal(&dialog);
}

void TForm1::TakeHistoryValues(const QList<history::RowDifference>& rows) {
  EditStep step;
  for (const history::RowDifference& d : rows) {
    const int row = Set.FindEntry(d.num);
    if (!row || Set.IsHeadingRow(row) || d.missingAfter) continue;
    const RowState before = Set.CurrentRow(row);
    Set.ParWert[row] = FormatValueCell(d.after).left(5);
    step << RowChange{row, before, Set.CurrentRow(row)};
    StringGrid1->SetCells(1, row, platform::DecodeCp850(Set.ParWert[row]));
  }
  Set.Edits.Done(step);
  for (const RowChange& change : step) {
    ShowRowState(change.row);
    // A value typed before must not come back over the one taken when the field is left.
    if (change.row == StringGrid1->Row() && !AktParWert->isModified()) OpenParam();
  }
}
