// The transfer engine cut short on its own window, and how far a command came.
#include "link/TransferStop.h"

#include <QSet>

#include "params/ParameterSet.h"

void TransferEngine::StopCommand() {
  if (link_.RunningOp == Operation::None) return;
  // An unconfirmed dialect was cut short: the next command probes all three again.
  if (!link_.KindConfirmed) link_.LinkKind = 0;
  EndCommand(CommandResult::Stopped);
  view_.ShowOk(true);
  // The port opens afresh on the next send; nothing is to be reported of closing it.
  try {
    port_.SetOpen(false);
  } catch (...) {
  }
}

StopCount CountAtStop(const ParameterSet& set, const TransferEngineState& state, TransferCommands command) {
  StopCount count;
  RowOutcome::Kind counted = RowOutcome::Kind::Written;
  switch (command) {
    case TransferCommands::WriteOne:
    case TransferCommands::ReadOne: count.total = 1; break;
    case TransferCommands::WriteAll:
    case TransferCommands::ReadAll:
    case TransferCommands::Compare:
      for (int row = set.FirstParamRow(); row != 0; row = set.NextParamRow(row)) ++count.total;
      break;
    case TransferCommands::WriteMarked: count.total = int(state.ApplyChosen.size()); break;
    default: return count;
  }
  if (command == TransferCommands::ReadOne || command == TransferCommands::ReadAll) {
    count.word = i18n::CountWord::Read;
    counted = RowOutcome::Kind::Read;
  }
  QSet<int> rows;
  for (const RowOutcome& o : state.Outcomes) {
    const bool compared = o.kind == RowOutcome::Kind::Same || o.kind == RowOutcome::Kind::Different;
    if (command == TransferCommands::Compare ? compared : o.kind == counted) rows.insert(o.row);
  }
  if (command == TransferCommands::Compare) count.word = i18n::CountWord::Compared;
  count.done = int(rows.size());
  return count;
}
