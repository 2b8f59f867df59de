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

// Something unexpected on the line: the answer of the frame out now may be another's. An
// answer nothing owes shows that answers were shifted since some earlier row, so then every
// answer without a number taken so far in this walk may belong to another frame.
void TransferEngine::Unexpected(bool shifted) {
  // A read carries its number; the rows read back, or found, are not written.
  if (s_.Probing || s_.Verifying) return;
  if (link_.TransferCommand == TransferCommands::WriteMarked && s_.ApplyReading) return;
  s_.LineDoubt = true;
  if (shifted) s_.DoubtThrough = int(s_.Outcomes.size());
  if (s_.LastSentRow) s_.DoubtRows.insert(s_.LastSentRow);
}

bool TransferEngine::Doubtful(int i) const {
  const RowOutcome& o = s_.Outcomes[i];
  if (!s_.LineDoubt || i < s_.WalkFrom || !Numberless(o) || o.stopsTransfer) return false;
  return (i < s_.DoubtThrough || s_.DoubtRows.contains(o.row)) && !s_.ReadBackRows.contains(o.row);
}

// What a read-back of `row` found settles its doubtful outcome: written when the control
// holds the value sent; an acknowledgement alone no longer says so when it does not.
void TransferEngine::SettleDoubt(int row, bool holdsPc) {
  for (int i = int(s_.Outcomes.size()) - 1; i >= s_.WalkFrom; --i) {
    if (s_.Outcomes[i].row != row || !Doubtful(i)) continue;
    if (holdsPc)
      s_.Outcomes[i] = OutcomeOf(*set_, RowOutcome::Kind::Written, row);
    else if (s_.Outcomes[i].kind == RowOutcome::Kind::Written)
      s_.Outcomes.removeAt(i);
    break;
  }
  s_.ReadBackRows.insert(row);
}

// At the end: a row still in doubt was not read back (stop, no answer, port error).
void TransferEngine::UnconfirmDoubtful() {
  for (int i = s_.WalkFrom; i < s_.Outcomes.size(); ++i)
    if (s_.Outcomes[i].kind == RowOutcome::Kind::Written && Doubtful(i))
      s_.Outcomes[i].kind = RowOutcome::Kind::Unconfirmed;
}

// A refusal with error 4 or 5 (programming mode, seam not finished) ends the command,
// whether it answers the frame in hand, an earlier one or none.
bool TransferEngine::HonourStop(const ReplyMatcher::Decision& d) {
  if (d.form != ReplyForm::Refusal || RefusalDialect(link_.LinkKind, link_.KindConfirmed, s_.Control) != 2) return false;
  const int error = RefusalCode(d.bytes);
  if (!ErrorStopsTransfer(error)) return false;
  // Another stop while the first is waited behind: it is one of the shifted answers.
  if (s_.StopSeen) return false;
  if (s_.Probing) {
    link_.LinkKind = 2;
    link_.KindConfirmed = true;
  }
  timer_.Stop();
  StopByControl(s_.LastSentRow ? s_.LastSentRow : RowInHand(), error);
  return true;
}

void TransferEngine::SettleThen(std::function<void()> finish) {
  finish_ = std::move(finish);
  // The row is done: an answer still to come for the frame is owed, not taken.
  matcher_.Advance();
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
  if (link_.TransferCommand == TransferCommands::WriteMarked) return rows;
  for (int i = s_.WalkFrom; i < s_.Outcomes.size(); ++i)
    if (Doubtful(i) && !rows.contains(s_.Outcomes[i].row)) rows << s_.Outcomes[i].row;
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool TransferEngine::StartVerifying() {
  if (s_.StopSeen) return false;
  const QList<int> rows = UncertainRows();
  if (rows.isEmpty()) return false;
  s_.Verifying = true;
  s_.VerifyRows = rows;
  s_.VerifyAt = 0;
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
  s_.ReadBackRows.insert(row);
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
