// The main window's glue for the machines' history: the point each transfer command leaves,
// the history button with its dialog, and a point's values taken into the table.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "app/TForm1.h"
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

// The name the user gave in the options dialog; empty for none.
QString GivenName() { return Form2 ? Form2->MachineName() : QString(); }

}  // namespace

QString TForm1::MachineInHand() const {
  const QString given = GivenName();
  return given.isEmpty() ? history::DefaultMachineName(platform::EncodeCp850(Control->text())) : given;
}

void TForm1::KeepHistoryPoint(ServiceRecord& record) {
  if (!Form3) return;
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
  historyKeeper_->Keep(SetInHand(*this), history::FactsOf(record, Form3->Engine().State(), GivenName()));
}

void TForm1::SpeedButton12Click() {
  if (!CommitPendingEdit()) return;
  if (!Set.FileLoaded && GivenName().isEmpty()) {
    dialogs::Error(Texts.TxtNoFileLoaded);
    return;
  }
  // Values taken in while a command still brings its own in would mix the two.
  if (Form3 && Form3->Busy()) return;
  HistoryDialog dialog(this);
  dialog.TableNow = [this] { return SetInHand(*this); };
  dialog.OnTake = [this](const QList<history::RowDifference>& rows) { TakeHistoryValues(rows); };
  const int row = StringGrid1->Row();
  const QByteArray num = row >= 1 && row <= Set.EntryCount() && !Set.IsHeadingRow(row) ? Set.ParNum[row] : QByteArray();
  dialog.ShowMachine(MachineInHand(), !GivenName().isEmpty(), num, Config.Sprache);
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
