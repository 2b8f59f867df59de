// The transfer engine where an answer carries no parameter number: the quiet wait after
// the last answer of a write, the read-back of rows whose outcome a surplus answer made
// uncertain, and the read that finds the dialect before a write.
#include <algorithm>

#include "i18n/Texts.h"
#include "link/ControlErrors.h"
#include "link/ResultLines.h"
#include "link/TransferEngine.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"

namespace {
// An outcome told by an answer that carries no number: it may belong to another frame.
bool Numberless(const RowOutcome& o) {
  return o.kind == RowOutcome::Kind::Written || o.kind == RowOutcome::Kind::Refused;
}

constexpr int kReplyIntervalMs = 500;
}  // namespace

// An answer nothing owes: the answers before it may have been taken for the wrong rows.
void TransferEngine::SurplusSeen() {
  if (s_.Probing || s_.Verifying) return;
  s_.SurplusThrough = int(s_.Outcomes.size());
  s_.SurplusRow = s_.RefusalRepeats > 0 ? RowInHand() : 0;
  if (!s_.Settling) return;
  timer_.Stop();
  Settled();
}

void TransferEngine::SettleThen(std::function<void()> finish) {
  finish_ = std::move(finish);
  const bool numberless = !s_.Outcomes.isEmpty() && s_.Outcomes.size() > s_.WalkFrom &&
                          Numberless(s_.Outcomes.last());
  if (!numberless) {
    Settled();
    return;
  }
  // A shifted answer comes about one reply time after the last: twice the longest this
  // walk saw, and never more than one reply time-out.
  const int64_t waitMs = std::min<int64_t>(kReplyIntervalMs, 2 * s_.LongestReplyUs / 1000 + 20);
  s_.Settling = true;
  timer_.StartFor(int(waitMs));
}

void TransferEngine::Settled() {
  s_.Settling = false;
  if (StartVerifying()) return;
  std::function<void()> finish = std::move(finish_);
  finish_ = nullptr;
  if (finish) finish();
}

QList<int> TransferEngine::UncertainRows() const {
  QList<int> rows;
  // An apply reads back what it wrote in any case.
  if (s_.SurplusThrough < 0 || link_.TransferCommand == TransferCommands::WriteMarked) return rows;
  for (int i = s_.WalkFrom; i < s_.Outcomes.size(); ++i) {
    const RowOutcome& o = s_.Outcomes[i];
    if (!Numberless(o) || o.stopsTransfer) continue;
    if ((i < s_.SurplusThrough || o.row == s_.SurplusRow) && !rows.contains(o.row)) rows << o.row;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool TransferEngine::StartVerifying() {
  const QList<int> rows = UncertainRows();
  if (rows.isEmpty()) return false;
  s_.Verifying = true;
  s_.VerifyRows = rows;
  s_.VerifyAt = 0;
  s_.SurplusThrough = -1;
  VerifyNext();
  return true;
}

void TransferEngine::VerifyNext() {
  s_.ReadRequest = true;
  s_.TransferCursor = s_.VerifyRows[s_.VerifyAt];
  BuildFrame(s_.TransferCursor);
  SendFrame();
}

// What the control holds now decides the row: a read stores it; a write counts as written
// when the control holds the PC's value, and otherwise keeps its refusal or becomes a
// difference. A refusal carries its error number (0 outside dialect 2).
void TransferEngine::Verified(int row, const QByteArray& text, bool refused, int refusal) {
  const bool writes = !IsReadAll(link_.RunningOp) && link_.TransferCommand != TransferCommands::ReadOne;
  int at = -1;
  for (int i = s_.WalkFrom; i < s_.Outcomes.size(); ++i)
    if (s_.Outcomes[i].row == row && Numberless(s_.Outcomes[i])) at = i;
  if (refused && link_.LinkKind == 2 && ErrorStopsTransfer(refusal)) {
    StopByControl(row, refusal);
    return;
  }
  if (at >= 0) {
    RowOutcome& o = s_.Outcomes[at];
    if (refused) {
      o = OutcomeOf(*set_, RowOutcome::Kind::Refused, row, {}, refusal);
      const int kind = IsSingle(link_.RunningOp) ? (link_.LinkKind == 2 ? 2 : 0) : KindOfAll(link_.RunningOp);
      o.line = IsSingle(link_.RunningOp) ? SingleErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], kind == 2 ? 2 : 0, refusal)
                                         : AllErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], kind == 2 ? 2 : 0, refusal);
    } else if (writes) {
      if (!ValuesDiffer(set_->ParWert[row], text)) {
        o = OutcomeOf(*set_, RowOutcome::Kind::Written, row);
      } else if (o.kind != RowOutcome::Kind::Refused) {
        o = OutcomeOf(*set_, RowOutcome::Kind::Different, row, text);
        o.line = DifferenceLine(set_->ParNum[row], set_->ParWert[row], text);
      }
    } else {
      s_.Outcomes.removeAt(at);
      TakeValue(row, text);
    }
  }
  if (++s_.VerifyAt < s_.VerifyRows.size()) {
    VerifyNext();
    return;
  }
  FinishVerified();
}

// The end after a read-back: the list, heading and status made from the outcomes.
void TransferEngine::FinishVerified() {
  s_.Verifying = false;
  std::stable_sort(s_.Outcomes.begin() + s_.WalkFrom, s_.Outcomes.end(),
                   [](const RowOutcome& a, const RowOutcome& b) { return a.row < b.row; });
  RebuildLines();
  bool refused = false;
  bool different = false;
  for (int i = s_.WalkFrom; i < s_.Outcomes.size(); ++i) {
    refused = refused || s_.Outcomes[i].kind == RowOutcome::Kind::Refused;
    different = different || s_.Outcomes[i].kind == RowOutcome::Kind::Different;
  }
  port_.SetOpen(false);
  view_.ShowOk(true);
  view_.SetProgress(0);
  if (refused) {
    view_.SetHeading(texts_.TxtErrorListHeading);
    view_.ShowResultPanel();
  }
  CommandResult result = refused && IsSingle(link_.RunningOp) ? CommandResult::Refused : CommandResult::Done;
  if (s_.CompareMode || different) {
    view_.SetHeading(texts_.TxtCompareHeading);
    view_.SetStatus(different ? texts_.TxtNotIdentical : texts_.TxtIdentical);
    if (different) view_.ShowResultPanel();
    result = different ? CommandResult::NotIdentical : CommandResult::Identical;
  } else {
    view_.SetStatus(texts_.TxtTransferDone);
  }
  EndCommand(result);
}

void TransferEngine::RebuildLines() {
  view_.ClearResultLines();
  if (s_.CompareMode) s_.Differences.clear();
  for (const RowOutcome& o : s_.Outcomes) {
    if (o.line.isEmpty()) continue;
    view_.AddResultLine(o.line);
    if (!s_.CompareMode || o.kind != RowOutcome::Kind::Different) continue;
    s_.Differences.append({o.row, o.num, o.control, o.line, false});
    view_.DifferenceListed(int(s_.Differences.size()) - 1);
  }
}

// ---- the read that finds the dialect before a write ----

QList<int> TransferEngine::RowsToWrite() const {
  QList<int> rows;
  if (link_.TransferCommand == TransferCommands::WriteOne) return {s_.RequestRow};
  for (int r = set_->FirstParamRow(); r != 0; r = set_->NextParamRow(r)) rows << r;
  return rows;
}

void TransferEngine::ProbeAnswered(ReplyClass c) {
  timer_.Stop();
  if (link_.LinkKind != 0) {
    const int kind = KindForDesignation(s_.Control);
    // Only a dialect-2 control answers with 1, 3 or 4 digits: the control line is wrong.
    if (kind == 1 && c != ReplyClass::Value2) {
      link_.LinkKind = 2;
      link_.KindConfirmed = true;
      port_.SetOpen(false);
      view_.ShowOk(true);
      view_.DialectMismatch();
      EndCommand(CommandResult::WrongDialect);
      return;
    }
    link_.LinkKind = kind;
  }
  ProbeConfirmed();
}

void TransferEngine::ProbeRefused() {
  timer_.Stop();
  const int error = link_.LinkKind == 2 ? RefusalCode(s_.LastReply) : 0;
  if (link_.LinkKind == 2 && ErrorStopsTransfer(error)) {
    link_.KindConfirmed = true;
    StopByControl(RowInHand(), error);
    return;
  }
  ProbeConfirmed();
}

// The dialect is known: the values are checked for it, then written.
void TransferEngine::ProbeConfirmed() {
  s_.Probing = false;
  link_.KindConfirmed = true;
  QStringList problems;
  for (int row : RowsToWrite())
    if (const QString p = UnwritableValue(*set_, row, link_.LinkKind); !p.isEmpty()) problems << p;
  if (!problems.isEmpty()) {
    link_.RunningOp = OperationFor(link_.TransferCommand, link_.LinkKind);
    port_.SetOpen(false);
    view_.ShowOk(true);
    view_.ValuesNotWritable(problems);
    EndCommand(CommandResult::NotWritable);
    return;
  }
  StartCommand();
}
