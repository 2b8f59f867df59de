// The main window's glue for the machines' history: the point each transfer command leaves,
// the history button with its dialog, and a point's values taken into the table.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "app/handlers/MainWindowHistory.h"

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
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
  return f.Set.ToFile(platform::EncodeCp850(f.Control->text()), MemoLines(*f.Memo));
}

}  // namespace

MachineHistory::MachineHistory(TForm1& form) : f_(form) {}
MachineHistory::~MachineHistory() = default;

QString MachineHistory::GivenName() const {
  if (const TForm2* options = f_.Windows.Options()) return options->MachineName();
  return config::MachineOnPort(f_.Config.ComPort);
}

QString MachineHistory::MachineInHand() const {
  const QString given = GivenName();
  return given.isEmpty() ? history::DefaultMachineName(platform::EncodeCp850(f_.Control->text())) : given;
}

void MachineHistory::ShowMachineName() {
  const QString name = GivenName();
  const QRect field(8, 21, f_.GroupBox1->width() - 16, f_.GroupBox1->height() - 26);
  const int width = name.isEmpty() ? 0 : f_.MachineField->fontMetrics().horizontalAdvance(name) + 4;
  f_.MachineField->setText(name);
  f_.MachineField->setToolTip(i18n::HistoryTextsOf(f_.Config.Sprache).machineFrame);
  f_.MachineField->setGeometry(field.right() + 1 - width, field.top(), width, field.height());
  f_.MachineField->setVisible(!name.isEmpty());
  f_.Control->setGeometry(field.adjusted(0, 0, name.isEmpty() ? 0 : -width - 8, 0));
}

void MachineHistory::KeepPoint(ServiceRecord& record) {
  TForm3* transfer = f_.Windows.Transfer();
  if (!transfer) return;
  if (!keeper_) {
    keeper_ = std::make_unique<history::Keeper>(QStringLiteral("window"));
    // The box waits until the engine's step is over, so the engine never runs inside it. A
    // machine kept under its control type's name is said in the history dialog, not in a box
    // in the middle of the work.
    keeper_->onFailure = [this](const QString& message) {
      QTimer::singleShot(0, &f_, [message] { ShowErrorBox(message); });
    };
    // A command cut short is said by the transfer window already; that it left no first
    // point needs no box of its own.
    keeper_->onNoFirstPoint = [](const QString&) {};
  }
  keeper_->Keep(SetInHand(f_), history::FactsOf(record, transfer->Engine().State(), GivenName()));
}

void TForm1::SpeedButton12Click() {
  if (!CommitPendingEdit()) return;
  if (!Set.FileLoaded && History.GivenName().isEmpty()) {
    dialogs::Error(Texts.TxtNoFileLoaded);
    return;
  }
  // Values taken in while a command still brings its own in would mix the two.
  if (TForm3* transfer = Windows.Transfer(); transfer && transfer->Busy()) return;
  HistoryDialog dialog(this);
  dialog.TableNow = [this] { return SetInHand(*this); };
  dialog.OnTake = [this](const QList<history::RowDifference>& rows) { History.TakeValues(rows); };
  const int row = StringGrid1->Row();
  const QByteArray num = row >= 1 && row <= Set.EntryCount() && !Set.IsHeadingRow(row) ? Set.ParNum[row] : QByteArray();
  dialog.ShowMachine(History.MachineInHand(), !History.GivenName().isEmpty(), num, Config.Sprache);
  dialogs::RunModal(&dialog);
}

void MachineHistory::TakeValues(const QList<history::RowDifference>& rows) {
  ParameterSet& set = f_.Set;
  EditStep step;
  for (const history::RowDifference& d : rows) {
    const int row = set.FindEntry(d.num);
    if (!row || set.IsHeadingRow(row) || d.missingAfter) continue;
    const RowState before = set.CurrentRow(row);
    set.ParWert[row] = FormatValueCell(d.after).left(5);
    step << RowChange{row, before, set.CurrentRow(row)};
    f_.StringGrid1->SetCells(1, row, platform::DecodeCp850(set.ParWert[row]));
  }
  set.Edits.Done(step);
  for (const RowChange& change : step) {
    f_.Marks.ShowRowState(change.row);
    // A value typed before must not come back over the one taken when the field is left.
    if (change.row == f_.StringGrid1->Row() && !f_.AktParWert->isModified()) f_.OpenParam();
  }
}
