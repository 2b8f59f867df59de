// The transfer engine after a compare: the marked differences written to the control and
// read back, or the control's values of them taken into the table.
#include <algorithm>

#include "link/ResultLines.h"
#include "link/TransferEngine.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"

bool TransferEngine::CanApplyDifferences() const {
  if (link_.RunningOp != Operation::None || !link_.TransferBusy || s_.DifferencesWithdrawn) return false;
  // The control stopped the transfer (programming mode, seam not finished): nothing more
  // goes to it, nor comes from it.
  if (s_.Result == CommandResult::StoppedByControl) return false;
  return AnyUnsettled();
}

bool TransferEngine::AnyUnsettled() const {
  return std::any_of(s_.Differences.begin(), s_.Differences.end(),
                     [](const CompareDifference& d) { return !d.settled; });
}

QList<int> TransferEngine::UnsettledInTableOrder(const QList<int>& marked) const {
  QList<int> out;
  for (int i : marked) {
    if (i < 0 || i >= s_.Differences.size() || out.contains(i)) continue;
    const CompareDifference& d = s_.Differences[i];
    // The table may have changed under the open window (another file opened).
    if (!d.settled && d.row <= set_->EntryCount() && set_->ParNum[d.row] == d.num) out << i;
  }
  std::sort(out.begin(), out.end(), [this](int a, int b) {
    return s_.Differences[a].row < s_.Differences[b].row;
  });
  return out;
}

bool TransferEngine::WriteMarkedDifferences(const QList<int>& marked) {
  if (!CanApplyDifferences()) return false;
  const QList<int> chosen = UnsettledInTableOrder(marked);
  if (chosen.isEmpty()) return false;
  // The lines show what is written: a value changed in the table since the compare.
  RefreshLines(chosen);
  Guarded([&] {
    BeginCommand(TransferCommands::WriteMarked, s_.Request);
    s_.ApplyChosen = chosen;
    s_.DifferenceFound = false;
    s_.TimeoutRetries = 0;
    view_.CommandStarting();
    view_.ShowOk(false);
    view_.SetStatus(QString());
    view_.SetProgress(0);
    StartCommand();
  });
  return true;
}

// Also the restart in the next dialect: the writes begin again from the first chosen row.
void TransferEngine::StartMarkedWrites() {
  s_.ApplyRows = s_.ApplyChosen;
  s_.ApplyAt = 0;
  s_.ApplyReading = false;
  s_.ReadRequest = false;
  view_.SetProgressRange(0, set_->EntryCount());
  s_.TransferCursor = s_.Differences[s_.ApplyRows[0]].row;
  BuildFrame(s_.TransferCursor);
  SendFrame();
}

// False when every write was refused: nothing to read back.
bool TransferEngine::StartReadingBack() {
  // An answer nothing owed may have put a refusal on the wrong row: every chosen row is
  // read back.
  if (s_.LineDoubt) s_.ApplyRows = s_.ApplyChosen;
  if (s_.ApplyRows.isEmpty()) return false;
  s_.ApplyReading = true;
  s_.ApplyAt = 0;
  link_.RunningOp = ReadingOf(link_.RunningOp);
  s_.ReadRequest = true;
  s_.TransferCursor = s_.Differences[s_.ApplyRows[0]].row;
  BuildFrame(s_.TransferCursor);
  SendFrame();
  return true;
}

void TransferEngine::ReadBack(const QByteArray& text) {
  const int index = s_.ApplyRows[s_.ApplyAt];
  CompareDifference& d = s_.Differences[index];
  const bool holdsPc = !ValuesDiffer(set_->ParWert[d.row], text);
  SettleDoubt(d.row, holdsPc);
  if (holdsPc) {
    Record(RowOutcome::Kind::Same, d.row, text);
    d.settled = true;
    view_.DifferenceSettled(index);
    return;
  }
  // The control holds yet another value: the line and a later take show that one.
  Record(RowOutcome::Kind::Different, d.row, text);
  d.received = text;
  d.line = DifferenceLine(set_->ParNum[d.row], set_->ParWert[d.row], text);
  view_.DifferenceLineChanged(index, d.line);
}

int TransferEngine::TakeMarkedDifferences(const QList<int>& marked) {
  if (!CanApplyDifferences()) return 0;
  const QList<int> chosen = UnsettledInTableOrder(marked);
  if (chosen.isEmpty()) return 0;
  BeginCommand(TransferCommands::TakeMarked, s_.Request);
  for (int index : chosen) {
    CompareDifference& d = s_.Differences[index];
    StoreValue(d.row, d.received);
    RefreshLines({index});
    d.settled = true;
    view_.DifferenceSettled(index);
  }
  EndCommand(CommandResult::Done);
  return int(chosen.size());
}

void TransferEngine::RefreshLines(const QList<int>& indexes) {
  for (int index : indexes) {
    CompareDifference& d = s_.Differences[index];
    const QString line = DifferenceLine(set_->ParNum[d.row], set_->ParWert[d.row], d.received);
    if (line == d.line) continue;
    d.line = line;
    view_.DifferenceLineChanged(index, line);
  }
}

// The control on the line may not be the compared one any more: nothing more of the compare
// goes to it, or comes from it.
void TransferEngine::WithdrawDifferences() {
  if (s_.DifferencesWithdrawn || !AnyUnsettled()) return;
  s_.DifferencesWithdrawn = true;
  if (link_.TransferCommand == TransferCommands::WriteMarked && link_.RunningOp != Operation::None) {
    EndCommand(CommandResult::Stopped);
    view_.ShowOk(true);
  }
  view_.DifferencesWithdrawn();
}
