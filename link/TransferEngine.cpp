#include "link/TransferEngine.h"

#include <algorithm>
#include <exception>

#include "link/ControlErrors.h"
#include "link/ResultLines.h"
#include "link/ValueConversion.h"
#include "link/WireFrames.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"

namespace {
bool IsParamRow(const ParameterSet& set, int row) {
  return row >= 1 && row <= set.EntryCount() && !set.IsHeadingRow(row);
}

// Inside a handler: the text of the error being handled.
QString CurrentErrorText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return {};
  }
}
}  // namespace

TransferEngine::TransferEngine(ParameterSet& set, const i18n::Texts& texts, TransferPort& port, ReplyTimer& timer,
                               TransferView& view)
    : own_(set), set_(&set), texts_(texts), port_(port), timer_(timer), view_(view) {}

TransferEngine::~TransferEngine() = default;

// ---- inputs ----

void TransferEngine::FormActivate(const CommandRequest& request) {
  if (link_.TransferBusy) return;
  link_.TransferBusy = true;
  set_ = request.set ? request.set : &own_;
  Guarded([&] {
    s_.RequestRow = request.selectedRow;
    s_.Control = request.control;
    BeginCommand(request.command, request);
    s_.Request = request;
    s_.Differences.clear();
    s_.DifferencesWithdrawn = false;
    view_.CommandStarting();
    view_.SetStatus(QString());
    port_.SetComNumber(request.comPort);
    view_.ShowOk(false);
    view_.SetProgress(0);
    view_.ClearResultLines();
    s_.TimeoutRetries = 0;
    StartCommand();
  });
}

void TransferEngine::SerialPort1DataAvail(const QByteArray& bytes) {
  // Nothing was asked: an idle line's bytes are no reply.
  if (link_.RunningOp == Operation::None) return;
  Guarded([&] {
    matcher_.Take(bytes, timer_.NowUs());
    TakeDecisions();
  });
}

// Every reply the bytes hold, in turn: one that comes in the same batch behind an answer
// is judged against what was sent meanwhile.
void TransferEngine::TakeDecisions() {
  while (link_.RunningOp != Operation::None) {
    const ReplyMatcher::Decision d = matcher_.Next();
    if (matcher_.TakeStrays() > 0) Unexpected(false);
    switch (d.verdict) {
      case ReplyMatcher::Verdict::None: return;
      case ReplyMatcher::Verdict::Owed:
      case ReplyMatcher::Verdict::Surplus:
        if (d.early) ++s_.EarlyAnswers;
        Unexpected(d.verdict == ReplyMatcher::Verdict::Surplus);
        // A stop by the control is honoured whatever frame it answers.
        if (HonourStop(d)) return;
        if (matcher_.Owed() > 0) break;
        if (s_.Holding) {
          ReleaseHeldFrame();
        } else if (s_.Settling) {
          timer_.Stop();
          Settled();
        }
        break;
      case ReplyMatcher::Verdict::Answer:
        s_.LongestReplyUs = std::max(s_.LongestReplyUs, timer_.NowUs() - s_.LastSendUs);
        ActOn(d);
        break;
    }
  }
}

void TransferEngine::ActOn(const ReplyMatcher::Decision& d) {
  // A refusal of the dialect-1/2 form before the dialect is confirmed: the file's
  // designation tells which of the two.
  if (d.form == ReplyForm::Refusal && !link_.KindConfirmed && link_.LinkKind != 0)
    link_.LinkKind = KindForDesignation(s_.Control);
  s_.LastReply = d.bytes;
  s_.RowInFlight = 0;
  if (HonourStop(d)) return;
  // The walk never leaves the set's rows.
  if (!IsParamRow(*set_, RowInHand())) return;
  switch (d.cls) {
    case ReplyClass::Value1:
    case ReplyClass::Value2:
    case ReplyClass::Value3:
    case ReplyClass::Value4:
    case ReplyClass::ValueShort: {
      if (s_.Probing) {
        ProbeAnswered(d);
        return;
      }
      const int row = RowInHand();
      if (RuledOutByControlLine(d, row)) return;
      // Dialects 1 and 2 read alike: the value is read in the dialect this reply confirms.
      const QByteArray text = ReceivedValueText(d.cls, d.bytes, *set_, row, KindOnPositive());
      if (text.isEmpty()) return;  // no value to take: the time-out repeats the frame
      if (s_.Verifying) {
        timer_.Stop();
        Verified(row, text, false, 0);
        return;
      }
      TakeValue(row, text);
      PositiveReply();
      break;
    }
    case ReplyClass::Positive: PositiveReply(); break;
    case ReplyClass::Negative: NegativeReply(); break;
    case ReplyClass::Nothing: break;
  }
}

void TransferEngine::Timer1Timer() {
  timer_.Stop();
  if (link_.RunningOp == Operation::None) return;
  Guarded([&] {
    if (s_.Settling) {
      Settled();
    } else if (s_.Holding) {
      // The owed replies did not come within one more time-out: they are taken as lost.
      matcher_.ForgetOwed();
      Unexpected(false);
      ReleaseHeldFrame();
    } else if (s_.TimeoutRetries > 5) {
      EndWithoutAnswer();
    } else if (link_.KindConfirmed) {
      ++s_.TimeoutRetries;
      Unexpected(false);
      SendFrame();
    } else if (link_.LinkKind == 2) {
      link_.LinkKind = 0;
      EndWithoutAnswer();
    } else {
      RestartWithNextKind();
    }
  });
}

void TransferEngine::OKClick() {
  Guarded([&] {
    EndCommand(CommandResult::Stopped);
    port_.SetOpen(false);
    view_.CloseWindow();
  });
}

void TransferEngine::FormClose() {
  // Closing ends the command: no time-out or late reply carries it on behind a hidden window.
  if (link_.RunningOp != Operation::None && !link_.KindConfirmed) link_.LinkKind = 0;
  EndCommand(CommandResult::Stopped);
  link_.TransferBusy = false;
  s_.Differences.clear();
  port_.SetOpen(false);
}

void TransferEngine::ResetLink(int comPort) {
  WithdrawDifferences();
  link_.LinkKind = 0;
  link_.KindConfirmed = false;
  EndCommand(CommandResult::Stopped);
  Guarded([&] {
    // Closed first, so that an adapter plugged in again is opened afresh.
    port_.SetOpen(false);
    port_.SetComNumber(comPort);
    port_.SetOpen(true);
  });
}

void TransferEngine::ChoosePort(int comPort) {
  if (comPort != s_.Request.comPort) WithdrawDifferences();
  port_.SetComNumber(comPort);
}

void TransferEngine::AssumeLink(int kind, bool confirmed) {
  link_.LinkKind = kind;
  link_.KindConfirmed = confirmed;
}

// ---- steps ----

void TransferEngine::StartCommand() {
  s_.Holding = false;
  s_.Settling = false;
  s_.Verifying = false;
  s_.WalkFrom = int(s_.Outcomes.size());
  s_.LineDoubt = false;
  s_.DoubtThrough = -1;
  s_.DoubtRows.clear();
  s_.ReadBackRows.clear();
  s_.LastSentRow = 0;
  s_.LongestReplyUs = 0;
  // Answers owed to a frame of another dialect cannot answer this one; a late one is judged
  // as any other.
  matcher_.Advance();
  matcher_.ForgetOwed();
  const TransferCommands command = link_.TransferCommand;
  link_.RunningOp = OperationFor(command, link_.LinkKind);
  // Unconfirmed, a write first finds the dialect with a read of its first row: no write
  // goes out in a dialect the control may not speak.
  const bool writes = command == TransferCommands::WriteOne || command == TransferCommands::WriteAll;
  s_.Probing = writes && !link_.KindConfirmed;
  switch (command) {
    case TransferCommands::WriteOne:
    case TransferCommands::ReadOne:
      s_.ReadRequest = command == TransferCommands::ReadOne || s_.Probing;
      if (!IsParamRow(*set_, s_.RequestRow)) {
        EndAtOnce(QString(), CommandResult::NothingToDo);
        return;
      }
      BuildFrame(s_.RequestRow);
      SendFrame();
      return;
    case TransferCommands::Compare:
      s_.CompareMode = true;
      s_.DifferenceFound = false;
      [[fallthrough]];
    case TransferCommands::WriteAll:
    case TransferCommands::ReadAll:
      s_.ReadRequest = command != TransferCommands::WriteAll || s_.Probing;
      view_.SetProgressRange(0, set_->EntryCount());
      s_.TransferCursor = set_->FirstParamRow();
      if (s_.TransferCursor == 0) {
        EndAtOnce(texts_.TxtTransferDone, CommandResult::Done);
        return;
      }
      BuildFrame(s_.TransferCursor);
      SendFrame();
      return;
    case TransferCommands::WriteMarked: StartMarkedWrites(); return;
    default: EndAtOnce(QString(), CommandResult::NothingToDo);
  }
}

void TransferEngine::RestartWithNextKind() {
  ++link_.LinkKind;
  StartCommand();
}

void TransferEngine::BuildFrame(int row) {
  s_.RefusalRepeats = 0;
  s_.TimeoutRetries = 0;
  s_.AllMode = IsAllCommand(link_.RunningOp);
  s_.TxFrame = BuildRequest(link_.LinkKind, s_.ReadRequest, set_->ParNum[row], SendValueOf(*set_, row, link_.LinkKind));
  s_.SendsOfFrame = 0;
  // Sends of the frame before that have no answer yet owe one from now on.
  matcher_.Advance();
}

void TransferEngine::ReleaseHeldFrame() {
  s_.Holding = false;
  timer_.Stop();
  SendFrame();
}

// Queued bytes are never discarded here: a frame handed to the port goes out, and bytes that
// came in are judged, not thrown away.
void TransferEngine::SendFrame() {
  const bool repeat = s_.SendsOfFrame > 0;
  if (!repeat && matcher_.Owed() > 0 && !s_.Holding) {
    s_.Holding = true;
    timer_.Stop();
    timer_.Start();
    return;
  }
  view_.SetStatus(platform::DecodeCp850(set_->ParNum[RowInHand()]));
  timer_.Start();
  const int64_t now = timer_.NowUs();
  s_.LastSendUs = now;
  if (repeat) {
    matcher_.Resent(now);
  } else {
    FrameOut frame;
    frame.number = s_.TxFrame.mid(link_.LinkKind == 0 ? 4 : 6, 3);
    frame.read = s_.ReadRequest;
    frame.dialect0 = link_.LinkKind == 0;
    frame.refusalKind = RefusalDialect(link_.LinkKind, link_.KindConfirmed, s_.Control);
    frame.length = int(s_.TxFrame.size());
    matcher_.Sent(frame, now);
  }
  ++s_.SendsOfFrame;
  s_.LastSentRow = RowInHand();
  if (!s_.ReadRequest) s_.RowInFlight = RowInHand();
  port_.Send(s_.TxFrame);
}

bool TransferEngine::NextRow() {
  if (link_.TransferCommand == TransferCommands::WriteMarked) {
    if (++s_.ApplyAt >= s_.ApplyRows.size()) return false;
    s_.TransferCursor = s_.Differences[s_.ApplyRows[s_.ApplyAt]].row;
    return true;
  }
  s_.TransferCursor = set_->NextParamRow(s_.TransferCursor);
  return s_.TransferCursor != 0;
}

// After a positive reply or a final refusal of an all-parameter command.
void TransferEngine::NextFrameOrFinish(Operation op, bool afterRefusal) {
  if (!NextRow()) {
    if (link_.TransferCommand == TransferCommands::WriteMarked && !s_.ApplyReading && StartReadingBack()) return;
    SettleThen([this, op, afterRefusal] {
      if (afterRefusal)
        FinishAfterRefusal(op);
      else
        FinishAfterPositive(op);
    });
    return;
  }
  s_.ReadRequest = IsReadAll(link_.RunningOp);
  BuildFrame(s_.TransferCursor);
  SendFrame();
}

int TransferEngine::RowInHand() const {
  if (s_.Probing && s_.ProbeRow) return s_.ProbeRow;
  return s_.AllMode ? s_.TransferCursor : s_.RequestRow;
}

void TransferEngine::TakeValue(int row, const QByteArray& text) {
  if (s_.CompareMode) {
    // A compare leaves the table as it is. A PC value that cannot be written is not the
    // control's, whatever number it parses as ("ON", "1.5", "-1").
    if (ValuesDiffer(set_->ParWert[row], text) || !UnwritableValue(*set_, row, KindOnPositive()).isEmpty()) {
      s_.DifferenceFound = true;
      const QString line = DifferenceLine(set_->ParNum[row], set_->ParWert[row], text);
      Record(RowOutcome::Kind::Different, row, text).line = line;
      view_.AddResultLine(line);
      s_.Differences.append({row, set_->ParNum[row], text, line, false});
      view_.DifferenceListed(int(s_.Differences.size()) - 1);
    } else {
      Record(RowOutcome::Kind::Same, row, text);
    }
    return;
  }
  if (link_.TransferCommand == TransferCommands::WriteMarked) {
    // Applying a compare never changes the table; what a read-back brings is compared.
    if (s_.ApplyReading) ReadBack(text);
    return;
  }
  StoreValue(row, text);
}

// What a read does with a value: into ParWert and the grid; also what taking it does.
void TransferEngine::StoreValue(int row, const QByteArray& text) {
  Record(RowOutcome::Kind::Read, row, text.left(5));
  set_->ParWert[row] = text.left(5);
  view_.ValueStored(row, set_->ParWert[row]);
}

int TransferEngine::KindOnPositive() const {
  return link_.KindConfirmed || link_.LinkKind == 0 ? link_.LinkKind : KindForDesignation(s_.Control);
}

void TransferEngine::PositiveReply() {
  if (!s_.ReadRequest) Record(RowOutcome::Kind::Written, RowInHand());
  if (!link_.KindConfirmed) {
    link_.LinkKind = KindOnPositive();
    link_.KindConfirmed = true;
    // The rest of the command speaks, and reports refusals, in the dialect now found.
    link_.RunningOp = OperationFor(link_.TransferCommand, link_.LinkKind);
  }
  timer_.Stop();
  const Operation op = link_.RunningOp;
  if (IsSingle(op)) {
    SettleThen([this] {
      port_.SetOpen(false);
      view_.ShowOk(true);
      view_.SetStatus(texts_.TxtTransferDone);
      EndCommand(CommandResult::Done);
    });
    return;
  }
  if (!IsAllCommand(op)) return;
  view_.SetProgress(s_.TransferCursor);
  NextFrameOrFinish(op, false);
}

void TransferEngine::NegativeReply() {
  // The first refusal of a frame is answered with the same frame once more.
  if (++s_.RefusalRepeats < 2) {
    SendFrame();
    return;
  }
  s_.RefusalRepeats = 0;
  if (s_.Probing) {
    ProbeRefused();
    return;
  }
  if (s_.Verifying) {
    timer_.Stop();
    Verified(RowInHand(), {}, true, link_.LinkKind == 2 ? RefusalCode(s_.LastReply) : 0);
    return;
  }
  const Operation op = link_.RunningOp;
  if (IsSingle(op)) {
    if (op == Operation::SingleKind0) link_.KindConfirmed = true;
    timer_.Stop();
    FinalRefusalOfSingle(op);
    return;
  }
  const int kind = KindOfAll(op);
  // Unconfirmed dialect 1: the time-out goes on to try the next dialect.
  if (kind == 1 && !link_.KindConfirmed) return;
  if (kind == 0) link_.KindConfirmed = true;
  if (!IsAllCommand(op)) return;
  timer_.Stop();
  s_.ErrorsListed = true;
  const int row = s_.TransferCursor;
  const bool dialect2 = kind == 2;
  const int error = dialect2 ? RefusalCode(s_.LastReply) : 0;
  Record(RowOutcome::Kind::Refused, row, {}, error);
  ListError(AllErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], dialect2 ? 2 : 0, error));
  // A surplus answer may have shifted the refusals onto this row: the apply reads it back.
  // A refused write is not read back: its difference line stays as it is.
  if (link_.TransferCommand == TransferCommands::WriteMarked && !s_.ApplyReading && !s_.LineDoubt)
    s_.ApplyRows.removeAt(s_.ApplyAt--);
  NextFrameOrFinish(op, true);
}

// The line of the row just recorded.
void TransferEngine::ListError(const QString& line) {
  view_.AddResultLine(line);
  if (!s_.Outcomes.isEmpty()) s_.Outcomes.last().line = line;
}

void TransferEngine::BeginCommand(TransferCommands command, const CommandRequest& request) {
  link_.TransferCommand = command;
  live_ = set_;
  if (command == TransferCommands::WriteOne || command == TransferCommands::WriteAll ||
      command == TransferCommands::WriteMarked || command == TransferCommands::Compare) {
    frozen_ = std::make_unique<ParameterSet>(*set_);
    set_ = frozen_.get();
  }
  matcher_.Reset();
  s_.RowInFlight = 0;
  s_.EarlyAnswers = 0;
  s_.DialectUndecided = false;
  s_.Outcomes.clear();
  s_.Result = CommandResult::None;
  s_.CommandOpen = true;
  if (recorder_) recorder_->CommandBegins(command, request, link_.LinkKind);
}

RowOutcome OutcomeOf(const ParameterSet& set, RowOutcome::Kind kind, int row, const QByteArray& control,
                     int code) {
  RowOutcome o;
  o.kind = kind;
  o.row = row;
  o.num = set.ParNum[row];
  o.pc = set.ParWert[row];
  o.control = control;
  o.code = code;
  return o;
}

RowOutcome& TransferEngine::Record(RowOutcome::Kind kind, int row, const QByteArray& control, int code) {
  RowOutcome o = OutcomeOf(*set_, kind, row, control, code);
  if (kind == RowOutcome::Kind::Read) o.outsideLimits = OutsideLimits(*set_, row, control);
  s_.Outcomes.append(o);
  return s_.Outcomes.last();
}

// Also called when nothing runs (OK, a second close): a command ends once.
void TransferEngine::EndCommand(CommandResult result, const QString& error) {
  timer_.Stop();
  const bool walking = link_.RunningOp != Operation::None;
  // A row already answered is waited behind, not cut short.
  const bool answered = s_.Settling;
  link_.RunningOp = Operation::None;
  s_.Holding = false;
  s_.Settling = false;
  s_.Probing = false;
  s_.Verifying = false;
  finish_ = nullptr;
  matcher_.Reset();
  s_.CompareMode = false;
  s_.ErrorsListed = false;
  if (!s_.CommandOpen) return;
  s_.CommandOpen = false;
  UnconfirmDoubtful();
  // The row in hand when the command was cut short.
  const int row = RowInHand();
  if (walking && !answered && IsParamRow(*set_, row)) {
    const bool cut = result == CommandResult::Stopped || result == CommandResult::PortError;
    if (result == CommandResult::NoAnswer || cut)
      Record(cut ? RowOutcome::Kind::Stopped : RowOutcome::Kind::NotAnswered, row).inFlight = s_.RowInFlight == row;
  }
  s_.Result = result;
  if (live_) set_ = live_;
  // The record is made from the outcomes as they stand at the end (a read-back may have
  // changed them).
  if (recorder_) {
    for (const RowOutcome& o : s_.Outcomes) {
      recorder_->RowDone(o);
      if (o.kind == RowOutcome::Kind::Refused && !o.line.isEmpty()) recorder_->ErrorListed(o.line);
    }
    if (s_.EarlyAnswers > 0)
      recorder_->LineNote(QStringLiteral("%1 answers came sooner than a 9600 Bd line allows after their request; "
                                         "not taken")
                              .arg(s_.EarlyAnswers));
    recorder_->CommandEnds(result, link_.LinkKind, error);
  }
  view_.CommandEnded(result);
}

void TransferEngine::EndWithoutAnswer() {
  EndCommand(CommandResult::NoAnswer);
  view_.NoAnswer();
  view_.CloseWindow();
}

void TransferEngine::EndAfterPortError() {
  // An unconfirmed dialect was cut short: the next command probes all three again.
  if (!link_.KindConfirmed) link_.LinkKind = 0;
  EndCommand(CommandResult::PortError, CurrentErrorText());
  view_.ShowOk(true);
  try {
    port_.SetOpen(false);
  } catch (...) {
    // The first error is the one reported; a closed port opens afresh on the next send.
  }
}
