// The transfer engine at the end of a command: a stop by the control, the final refusal of
// a single parameter, and the status, heading and OK of each way a walk ends.
#include "link/ResultLines.h"
#include "link/TransferEngine.h"
#include "params/ParameterSet.h"

// The control stopped the transfer (dialect-2 error 4 or 5) at `row`: listed, recorded and
// nothing more sent. An answer still on its way would show that the ones before were
// shifted; it is waited for, then the port closes.
void TransferEngine::StopByControl(int row, int error) {
  // A row is reported once: an answer without a number taken for it before is not its own.
  for (int i = int(s_.Outcomes.size()) - 1; i >= s_.WalkFrom; --i)
    if (s_.Outcomes[i].row == row && s_.Outcomes[i].kind == RowOutcome::Kind::Written) s_.Outcomes.removeAt(i);
  Record(RowOutcome::Kind::Refused, row, {}, error).stopsTransfer = true;
  ListError(RefusalLine(texts_, error));
  view_.SetHeading(texts_.TxtTransmissionError);
  view_.ShowResultPanel();
  s_.StopSeen = true;
  timer_.Stop();
  SettleThen([this] {
    port_.SetOpen(false);
    view_.ShowOk(true);
    EndCommand(CommandResult::StoppedByControl);
  });
}

void TransferEngine::FinalRefusalOfSingle(Operation op) {
  const int row = s_.RequestRow;
  const bool dialect2 = op == Operation::Single && link_.LinkKind == 2;
  const int error = dialect2 ? RefusalCode(s_.LastReply) : 0;
  Record(RowOutcome::Kind::Refused, row, {}, error);
  ListError(SingleErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], dialect2 ? 2 : 0, error));
  SettleThen([this] {
    view_.SetHeading(texts_.TxtErrorListHeading);
    view_.ShowResultPanel();
    port_.SetOpen(false);
    view_.ShowOk(true);
    EndCommand(CommandResult::Refused);
  });
}

void TransferEngine::FinishAfterPositive(Operation op) {
  port_.SetOpen(false);
  view_.ShowOk(true);
  view_.SetProgress(0);
  if (s_.ErrorsListed) {
    view_.SetHeading(texts_.TxtErrorListHeading);
    view_.ShowResultPanel();
    s_.ErrorsListed = false;
  }
  CommandResult result = CommandResult::Done;
  if (IsReadAll(op) && s_.CompareMode) {
    view_.SetHeading(texts_.TxtCompareHeading);
    if (s_.DifferenceFound) {
      view_.SetStatus(texts_.TxtNotIdentical);
      view_.ShowResultPanel();
      result = CommandResult::NotIdentical;
    } else {
      view_.SetStatus(texts_.TxtIdentical);
      result = CommandResult::Identical;
    }
  } else {
    view_.SetStatus(texts_.TxtTransferDone);
  }
  EndCommand(result);
}

void TransferEngine::FinishAfterRefusal(Operation op) {
  view_.SetProgress(0);
  view_.SetStatus(texts_.TxtTransferDone);
  if (s_.ErrorsListed) {
    view_.SetHeading(texts_.TxtErrorListHeading);
    view_.ShowResultPanel();
    s_.ErrorsListed = false;
  }
  if (IsReadAll(op) && s_.DifferenceFound) {
    view_.SetHeading(texts_.TxtCompareHeading);
    s_.DifferenceFound = false;
  }
  view_.ShowOk(true);
  EndCommand(CommandResult::Done);
}

// A command with nothing to send: done before it began.
void TransferEngine::EndAtOnce(const QString& status, CommandResult result) {
  port_.SetOpen(false);
  view_.SetStatus(status);
  view_.ShowOk(true);
  EndCommand(result);
}
