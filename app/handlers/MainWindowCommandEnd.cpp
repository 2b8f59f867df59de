// The main window's glue for the end of a transfer command, before its record goes to the
// service log: what a read-all, read-one or take into the PC stored becomes one undo step,
// the command leaves its point in the machine's history, and a read-all or compare keeps
// what the control held as a snapshot, named in the record.
#include <QLabel>
#include <QTimer>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "link/ui/TForm3.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"
#include "platform/ui/ErrorBox.h"

void TransferCommandEnded(TForm1& f, ServiceRecord& record) {
  TForm3* transfer = f.Windows.Transfer();
  if (!transfer) return;
  const TransferEngineState& state = transfer->Engine().State();

  // Each read outcome carries the value the row held before.
  EditStep step;
  for (const RowOutcome& o : state.Outcomes) {
    if (o.kind != RowOutcome::Kind::Read) continue;
    const RowState now = f.Set.CurrentRow(o.row);
    step << RowChange{o.row, {o.pc, now.comment}, now};
  }
  f.Set.Edits.Done(step);

  f.History.KeepPoint(record);

  QString reason;
  if (!KeepSnapshotOf(record, state, f.Set, platform::EncodeCp850(f.Control->text()), MemoLines(*f.Memo), &reason)) {
    // The box waits until the engine's step is over, so the engine never runs inside it.
    QTimer::singleShot(0, &f, [reason] { ShowErrorBox(SnapshotFailureText(reason)); });
  }
}
