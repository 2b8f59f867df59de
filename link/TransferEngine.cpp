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
    for (char b : bytes) {
      s_.RxBuffer[s_.RxCount] = b;
      if (++s_.RxCount == TransferEngineState::kRxBufferSize) s_.RxCount = 0;
    }
    while (s_.Holding) {
      const FoundReply owed = FindReply(s_.Previous);
      if (owed.cls == ReplyClass::Nothing) return;
      DropBytes(owed.length);
      if (++s_.Previous.replies >= s_.Previous.sends) ReleaseHeldFrame();
    }
    const FoundReply found = FindReply(s_.Current);
    if (found.cls == ReplyClass::Nothing) return;
    ++s_.Current.replies;
    const int sent = s_.FramesSent;
    ActOn(found.cls);
    // A reply that led to no frame is used up; later bytes are read behind it.
    if (s_.FramesSent == sent && link_.RunningOp != Operation::None) DropBytes(found.length);
  });
}

void TransferEngine::ActOn(ReplyClass c) {
  switch (c) {
    case ReplyClass::Value1:
    case ReplyClass::Value2:
    case ReplyClass::Value3:
    case ReplyClass::Value4:
    case ReplyClass::ValueShort: {
      const int row = RowInHand();
      // Dialects 1 and 2 read alike: the value is read in the dialect this reply confirms.
      const QByteArray text = ReceivedValueText(c, s_.RxBuffer, *set_, row, KindOnPositive());
      if (text.isEmpty()) return;  // no value to take: the time-out repeats the frame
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
    if (s_.Holding) {
      // The owed replies did not come within one more time-out: they are taken as lost.
      ReleaseHeldFrame();
    } else if (s_.TimeoutRetries > 5) {
      EndWithoutAnswer();
    } else if (link_.KindConfirmed) {
      ++s_.TimeoutRetries;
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
  s_.RxCount = 0;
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
  // Replies owed to a frame of another command or dialect are told apart by their form.
  s_.Current = SentFrame();
  s_.Holding = false;
  const TransferCommands command = link_.TransferCommand;
  link_.RunningOp = OperationFor(command, link_.LinkKind);
  switch (command) {
    case TransferCommands::WriteOne:
    case TransferCommands::ReadOne:
      s_.ReadRequest = command == TransferCommands::ReadOne;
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
      s_.ReadRequest = command != TransferCommands::WriteAll;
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
  s_.Previous = s_.Current;
  s_.Current = SentFrame();
  s_.Current.number = s_.TxFrame.mid(link_.LinkKind == 0 ? 4 : 6, 3);
  s_.Current.read = s_.ReadRequest;
}

// How replies are matched to frames (a late reply must never answer a later frame):
// - A value reply answers only a read, and only when it echoes the frame's number; an
//   acceptance or acknowledgement answers only a write; the dialect-0 forms (short value
//   reply, F0 06, F0 15) only a frame of dialect 0.
// - The first answer to come decides the frame. Every repeat of a frame asks once more, so
//   after a time-out and a repeat more answers may be on their way: the next frame is held
//   back until each send of the frame before has had its answer, or one more time-out has
//   passed. Answers to the frame before that come meanwhile are used up, not taken. A reply
//   that comes later still (over two time-outs after its request) is taken as lost: an
//   acknowledgement carries nothing to tell it from the next frame's.
// - Bytes in front of a reply are stray (the rest of an earlier frame, noise) and dropped;
//   behind stray bytes only a whole frame counts, with its checksum right, and the two-byte
//   acknowledgements only right behind a whole frame. A whole frame that answers nothing
//   asked is dropped like stray bytes. The rest of an acceptance or refusal that was taken
//   on its first bytes is a whole frame's end: a reply right behind it counts as at the start.
TransferEngine::FoundReply TransferEngine::FindReply(const SentFrame& frame) {
  const int kind = RefusalDialect(link_.LinkKind, link_.KindConfirmed, s_.Control);
  const int restEnd = RestOfUnfinished();
  bool afterWhole = true;  // the start of the buffer is a frame's boundary
  for (int at = restEnd; at < s_.RxCount;) {
    const QByteArray bytes = at == 0 ? s_.RxBuffer : s_.RxBuffer.mid(at) + QByteArray(at, '0');
    const int have = s_.RxCount - at;
    const int whole = WholeFrameLength(bytes, 0, have);
    Reply reply;
    if (at == restEnd) {
      // At the start as the recogniser reads it; a whole frame with bytes behind it too.
      reply = ClassifyReply(bytes, have, kind);
      if (reply.cls == ReplyClass::Nothing && whole > 0) reply = ClassifyReply(bytes, whole, kind);
    } else if (whole > 2 || (whole == 2 && afterWhole)) {
      reply = ClassifyReply(bytes, whole, kind);
    }
    // A refusal of the dialect-1/2 form before the dialect is confirmed sets the dialect by
    // the file's designation, whether or not it is complete yet.
    if (reply.form == ReplyForm::Refusal && (at == restEnd || reply.cls != ReplyClass::Nothing)) link_.LinkKind = kind;
    if (reply.cls != ReplyClass::Nothing && Answers(reply, bytes, frame)) {
      DropBytes(at);
      s_.Unfinished = whole > 0 ? QByteArray() : s_.RxBuffer.left(have);
      return {reply.cls, whole > 0 ? whole : have};
    }
    if (reply.cls == ReplyClass::Nothing && MayBecomeFrame(bytes, 0, have)) return {};
    afterWhole = whole > 0 && reply.cls != ReplyClass::Nothing;
    at += afterWhole ? whole : 1;
  }
  return {};
}

// Where the rest of the unfinished reply ends in the buffer: at its ETX and a checksum that
// is right over the whole frame; 0 when it is not there.
int TransferEngine::RestOfUnfinished() const {
  if (s_.Unfinished.isEmpty()) return 0;
  for (int etx = 0; etx + 1 < s_.RxCount && s_.Unfinished.size() + etx + 2 <= 32; ++etx) {
    if (s_.RxBuffer[etx] != wire::ETX) continue;
    const QByteArray frame = s_.Unfinished + s_.RxBuffer.left(etx + 2);
    if (uint8_t(frame.back()) == XorChecksum(frame, 1, int(frame.size()) - 2)) return etx + 2;
  }
  return 0;
}

bool TransferEngine::Answers(const Reply& reply, const QByteArray& bytes, const SentFrame& frame) const {
  const bool dialect0Form =
      reply.form == ReplyForm::ShortValue || reply.form == ReplyForm::Ack || reply.form == ReplyForm::Nak;
  if (dialect0Form && link_.LinkKind != 0) return false;
  switch (reply.cls) {
    case ReplyClass::Value1:
    case ReplyClass::Value2:
    case ReplyClass::Value3:
    case ReplyClass::Value4:
    case ReplyClass::ValueShort: return frame.read && EchoedNumber(bytes, reply.form) == frame.number;
    case ReplyClass::Positive: return !frame.read;
    case ReplyClass::Negative: return true;
    case ReplyClass::Nothing: break;
  }
  return false;
}

// The receive buffer without its first n bytes; the unreceived part keeps its filler.
void TransferEngine::DropBytes(int n) {
  n = std::min(n, s_.RxCount);
  if (n <= 0) return;
  s_.RxBuffer = s_.RxBuffer.mid(n) + QByteArray(n, '0');
  s_.RxCount -= n;
}

void TransferEngine::ReleaseHeldFrame() {
  s_.Holding = false;
  s_.Previous = SentFrame();
  timer_.Stop();
  SendFrame();
}

void TransferEngine::SendFrame() {
  if (s_.Current.sends == 0 && s_.Previous.Owed() > 0 && !s_.Holding) {
    s_.Holding = true;
    timer_.Stop();
    timer_.Start();
    return;
  }
  port_.DiscardOutput();
  port_.DiscardInput();
  view_.SetStatus(platform::DecodeCp850(set_->ParNum[RowInHand()]));
  std::fill_n(s_.RxBuffer.begin(), 100, '0');
  timer_.Start();
  s_.RxCount = 0;
  ++s_.Current.sends;
  ++s_.FramesSent;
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
    if (afterRefusal)
      FinishAfterRefusal(op);
    else
      FinishAfterPositive(op);
    return;
  }
  s_.ReadRequest = IsReadAll(link_.RunningOp);
  BuildFrame(s_.TransferCursor);
  SendFrame();
}

int TransferEngine::RowInHand() const { return s_.AllMode ? s_.TransferCursor : s_.RequestRow; }

void TransferEngine::TakeValue(int row, const QByteArray& text) {
  if (s_.CompareMode) {
    // A compare leaves the table as it is.
    if (ValuesDiffer(set_->ParWert[row], text)) {
      s_.DifferenceFound = true;
      Record(RowOutcome::Kind::Different, row, text);
      const QString line = DifferenceLine(set_->ParNum[row], set_->ParWert[row], text);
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
    port_.SetOpen(false);
    view_.ShowOk(true);
    view_.SetStatus(texts_.TxtTransferDone);
    EndCommand(CommandResult::Done);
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
  const Operation op = link_.RunningOp;
  if (IsSingle(op)) {
    if (op == Operation::SingleKind0) link_.KindConfirmed = true;
    timer_.Stop();
    port_.SetOpen(false);
    view_.ShowOk(true);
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
  const int error = dialect2 ? RefusalCode(s_.RxBuffer) : 0;
  if (dialect2 && ErrorStopsTransfer(error)) {
    Record(RowOutcome::Kind::Refused, row, {}, error);
    s_.Outcomes.last().stopsTransfer = true;
    ListError(AllErrorLineOf(texts_, s_.Outcomes.last(), kind));
    view_.SetHeading(texts_.TxtTransmissionError);
    view_.ShowResultPanel();
    view_.ShowOk(true);
    EndCommand(CommandResult::StoppedByControl);
    return;
  }
  Record(RowOutcome::Kind::Refused, row, {}, error);
  ListError(AllErrorLineOf(texts_, s_.Outcomes.last(), kind));
  // A refused write is not read back: its difference line stays as it is.
  if (link_.TransferCommand == TransferCommands::WriteMarked && !s_.ApplyReading)
    s_.ApplyRows.removeAt(s_.ApplyAt--);
  NextFrameOrFinish(op, true);
}

void TransferEngine::FinalRefusalOfSingle(Operation op) {
  const int row = s_.RequestRow;
  CommandResult result = CommandResult::Refused;
  if (op == Operation::Single && link_.LinkKind == 2) {
    const int error = RefusalCode(s_.RxBuffer);
    Record(RowOutcome::Kind::Refused, row, {}, error);
    if (ErrorStopsTransfer(error)) {
      s_.Outcomes.last().stopsTransfer = true;
      result = CommandResult::StoppedByControl;
      ListError(RefusalLine(texts_, error));
      view_.SetHeading(texts_.TxtTransmissionError);
    } else {
      ListError(SingleErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], 2, error));
      view_.SetHeading(texts_.TxtErrorListHeading);
    }
  } else {
    Record(RowOutcome::Kind::Refused, row);
    ListError(SingleErrorLine(texts_, set_->ParNum[row], set_->ParWert[row], 0, 0));
    view_.SetHeading(texts_.TxtErrorListHeading);
  }
  view_.ShowResultPanel();
  EndCommand(result);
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

void TransferEngine::ListError(const QString& line) {
  view_.AddResultLine(line);
  if (recorder_) recorder_->ErrorListed(line);
}

void TransferEngine::BeginCommand(TransferCommands command, const CommandRequest& request) {
  link_.TransferCommand = command;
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

void TransferEngine::Record(RowOutcome::Kind kind, int row, const QByteArray& control, int code) {
  RowOutcome o = OutcomeOf(*set_, kind, row, control, code);
  if (kind == RowOutcome::Kind::Read) o.outsideLimits = OutsideLimits(*set_, row, control);
  s_.Outcomes.append(o);
  if (recorder_) recorder_->RowDone(o);
}

// Also called when nothing runs (OK, a second close): a command ends once.
void TransferEngine::EndCommand(CommandResult result, const QString& error) {
  timer_.Stop();
  const bool walking = link_.RunningOp != Operation::None;
  link_.RunningOp = Operation::None;
  s_.Holding = false;
  s_.CompareMode = false;
  s_.ErrorsListed = false;
  if (!s_.CommandOpen) return;
  s_.CommandOpen = false;
  // The row in hand when the command was cut short.
  const int row = RowInHand();
  if (walking && IsParamRow(*set_, row)) {
    if (result == CommandResult::NoAnswer) Record(RowOutcome::Kind::NotAnswered, row);
    if (result == CommandResult::Stopped || result == CommandResult::PortError) Record(RowOutcome::Kind::Stopped, row);
  }
  s_.Result = result;
  if (recorder_) recorder_->CommandEnds(result, link_.LinkKind, error);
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
