/*
 * Runs one machine of a fleet run through up to three commands in turn on the shared event loop:
 * an optional backup compare, the main read, write or compare, and, for a write, an optional
 * verifying compare. The engine reports back through the TransferView and TransferRecorder
 * overrides, and CommandEnded defers to StepEnded, which picks the next step or Finish from the
 * command's result and row outcomes. Each ended command's snapshot and record are written on the
 * write queue; writing_ counts those posts, and AfterWrites holds the next step or the final
 * onEnded until they are done. Every engine call goes through Guard, so an exception becomes this
 * machine's port error and reaches no other machine.
 */
#include "fleet/Machine.h"

#include <QRegularExpression>
#include <QSet>
#include <exception>

#include "fleet/FleetSummary.h"
#include "platform/BoxTexts.h"
#include "link/CommandJson.h"
#include "link/ResultLines.h"
#include "link/Snapshots.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

// The interval of timer1_, whose timeout drives the engine's Timer1Timer.
constexpr int kReplyTimeoutMs = 500;

// The rows the command in hand has done: read, written, or compared.
bool DoneRow(const RowOutcome& o) {
  // Refused rows and any kind not named here do not count as done.
  return o.kind == RowOutcome::Kind::Read || o.kind == RowOutcome::Kind::Written ||
         o.kind == RowOutcome::Kind::Same || o.kind == RowOutcome::Kind::Different;
}

// Each row done once, however often it was asked (a row read back after a doubtful answer
// counts once).
int DistinctDone(const TransferEngineState& state) {
  // A set of row numbers, so outcomes on rows 4, 4 and 7 give 2, not 3.
  QSet<int> rows;
  for (const RowOutcome& o : state.Outcomes)
    if (DoneRow(o)) rows.insert(o.row);
  return int(rows.size());
}

}  // namespace

QString RowsWord(TransferCommands command) {
  switch (command) {
    case TransferCommands::ReadAll: return QStringLiteral("read");
    case TransferCommands::WriteAll: return QStringLiteral("written");
    // Compare, and any other command, falls here.
    default: return QStringLiteral("compared");
  }
}

Machine::Machine(const MachineEntry& entry, const FleetJob& job, WriteQueue* writes)
    : job_(job), port_(nullptr, job.notifier), portLink_(&port_), timer_(&timer1_), engine_(set_, *job.texts, portLink_, timer_, *this) {
  // Only this machine's files go to the given queue; the job's copy elsewhere keeps its own.
  if (writes) job_.writes = writes;
  result_.machine = entry;
  result_.doneWhat = RowsWord(job.command);
  set_.TakeOver(job.file);
  control_ = platform::DecodeCp850(job.file.control);
  result_.total = set_.ParamRowCount();
  // The match is case-sensitive: "COM7" sets comPort_ to 7, and anything else, a path or URL, is
  // passed to SetDevice as written. The machines file upper-cases COMn, so "com7" arrives here as
  // "COM7".
  const QRegularExpressionMatch com = QRegularExpression(QStringLiteral("^COM(\\d+)$")).match(entry.device);
  if (com.hasMatch()) {
    comPort_ = com.captured(1).toInt();
    port_.SetComNumber(uint16_t(comPort_));
  } else {
    port_.SetDevice(entry.device);
  }
  timer1_.setInterval(kReplyTimeoutMs);
  // A run without a window never asks for a port: a missing one is this machine's error.
  port_.SetPromptForPort(false);
  port_.OnDataAvail = [this](TSerialPort* p, uint16_t count) {
    // The bytes are taken off the port before the engine sees them, outside Guard.
    const QByteArray bytes = TakeReceivedBytes(p, count);
    Guard([&] { engine_.SerialPort1DataAvail(bytes); });
  };
  // context_ as receiver ties the connection to this machine's lifetime.
  QObject::connect(&timer1_, &QTimer::timeout, &context_, [this] { Guard([&] { engine_.Timer1Timer(); }); });
  engine_.SetRecorder(this);
  if (job.keepHistory) {
    history_ = std::make_shared<history::Keeper>(QStringLiteral("cli"));
    history_->writesReadBack = job.verify;
    // Said on the event loop: the keeper runs on the history queue.
    history_->onFailure = [writes = job.historyWrites, tell = job.onHistoryFailure](const QString& message) {
      if (tell) writes->OnLoop([tell, message] { tell(message); });
    };
    history_->onNotice = [writes = job.historyWrites, tell = job.onHistoryNotice](const QString& message) {
      if (tell) writes->OnLoop([tell, message] { tell(message); });
    };
    history_->onQueued = [writes = job.historyWrites, tell = job.onHistoryQueued](const QString& folder) {
      if (tell) writes->OnLoop([tell, folder] { tell(folder); });
    };
  }
  // The first port error is kept: one already caught by Guard is not replaced by the record's.
  recorder_.onEnded = [this](ServiceRecord& record) {
    record.machine = result_.machine.name;
    record.backup = step_ == Step::Backup;
    if (record.result == CommandResult::PortError && portError_.isEmpty()) portError_ = ErrorBoxText(record.error);
    KeepAfterCommand(record);
  };
}

void Machine::KeepAfterCommand(const ServiceRecord& ended) {
  struct Kept {
    ServiceRecord record;
    QString snapshot;
    QString failure;
    bool written = true;
  };
  // Copies: the engine and the set go on to the next command meanwhile.
  const auto kept = std::make_shared<Kept>();
  kept->record = ended;
  const auto state = std::make_shared<const TransferEngineState>(engine_.State());
  const auto set = std::make_shared<const ParameterSet>(set_);
  // The history is not waited for, so writing_ is not raised for it; a KeepAll is posted only when
  // Add returns true.
  if (history_ && job_.historyWaiting->Add({history_, set_.ToFile(job_.file.control, job_.file.memo),
                                             history::FactsOf(ended, engine_.State(), result_.machine.name)}))
    job_.historyWrites->Post([waiting = job_.historyWaiting] { waiting->KeepAll(); });
  // Raised before the post and lowered by WriteDone in the second function, which is the only one
  // that touches this machine.
  ++writing_;
  job_.writes->Post(
      [kept, state, set, made = job_.snapshotsMade, control = job_.file.control, memo = job_.file.memo] {
        kept->written =
            KeepSnapshotOf(kept->record, *state, *set, control, memo, &kept->failure, &kept->snapshot, {}, false);
        if (!kept->snapshot.isEmpty()) made->Add(kept->snapshot);
      },
      [this, kept, state] {
        // A failed snapshot leaves snapshotFailure_ set and no result_.snapshot; AfterBackup tells
        // these cases apart before anything is written.
        if (!kept->written) {
          snapshotFailure_ = kept->failure;
          result_.notes << SnapshotFailureText(kept->failure);
        } else if (!kept->snapshot.isEmpty()) {
          result_.snapshot = kept->snapshot;
        }
        if (job_.keepRows) result_.phases.append(CommandJson(kept->record, *state, *job_.texts));
        records_.push_back(kept->record);
        WriteDone();
      });
}

void Machine::AfterWrites(std::function<void()> next) {
  // With nothing pending the next step runs at once; otherwise it waits until WriteDone brings
  // writing_ to 0.
  if (writing_ == 0) {
    next();
    return;
  }
  afterWrites_.push_back(std::move(next));
}

void Machine::WriteDone() {
  if (--writing_ > 0) return;
  // Moved into a local first: a waiting step that posts again or calls AfterWrites adds to a fresh
  // list, not to the one being run.
  const std::vector<std::function<void()>> waiting = std::move(afterWrites_);
  afterWrites_.clear();
  for (const auto& next : waiting) next();
}

Machine::~Machine() {
  // Nothing of a machine being taken down reaches anyone.
  port_.OnDataAvail = nullptr;
  // A transfer still running is closed, with no port callback left to feed it.
  if (engine_.Link().TransferBusy) Guard([&] { engine_.FormClose(); });
}

template <typename Fn>
void Machine::Guard(Fn fn) {
  // Only std::exception is caught, and only the first error's text is kept.
  try {
    fn();
  } catch (const std::exception& e) {
    // The engine has ended the command in hand; CommandEnded carries it on.
    if (portError_.isEmpty()) portError_ = ErrorBoxText(e);
  }
}

MachineLine Machine::Line() const {
  MachineLine line;
  line.name = result_.machine.name;
  // -1 until the link has confirmed its dialect.
  line.dialect = engine_.Link().KindConfirmed ? engine_.Link().LinkKind : -1;
  line.done = rowsDone_;
  line.total = result_.total;
  line.state = ended_ ? OutcomeText(result_) : started_ ? StepWord() : QStringLiteral("waiting");
  line.started = started_;
  line.ended = ended_;
  return line;
}

QString Machine::StepWord() const {
  // While the port opens the line shows "connecting", whatever the step.
  if (port_.OpeningAhead()) return QStringLiteral("connecting");
  switch (step_) {
    case Step::Backup: return QStringLiteral("backup");
    case Step::Verify: return QStringLiteral("verifying");
    case Step::Main: break;
  }
  switch (job_.command) {
    case TransferCommands::ReadAll: return QStringLiteral("reading");
    case TransferCommands::WriteAll: return QStringLiteral("writing");
    default: return QStringLiteral("comparing");
  }
}

void Machine::Start() {
  // A second Start, or one after Stop has ended the machine, does nothing.
  if (started_ || ended_) return;
  started_ = true;
  // A write with backup begins with the backup compare; everything else begins with the main
  // command.
  RunStep(job_.command == TransferCommands::WriteAll && job_.backup ? Step::Backup : Step::Main);
}

void Machine::Stop() {
  if (ended_) return;
  // Set first so RunStep begins no further step after this one.
  stopping_ = true;
  if (!started_) {
    // Never started: ends at once as not started, with the interrupted exit status.
    Finish(MachineResult::End::NotStarted, ExitInterrupted);
    return;
  }
  // Ends the command and closes the port; nothing more is sent. Between two commands the
  // next one is not begun; a port still being opened is let go.
  if (port_.OpeningAhead()) result_.detail = QStringLiteral("stopped while its port was being opened");
  Guard([&] { engine_.FormClose(); });
  // If FormClose has already led to CommandEnded, whichever StepEnded runs second finds ended_ set
  // and returns.
  QTimer::singleShot(0, &context_, [this] { AfterWrites([this] { StepEnded(CommandResult::Stopped); }); });
}

void Machine::RunStep(Step step) {
  // A command that ended by itself as the run was stopped keeps its outcome; none follows.
  if (stopping_) {
    FinishAfterCut(CommandResult::Stopped);
    return;
  }
  step_ = step;
  // Reset per step, so the line counts only the rows of the command in hand.
  rowsDone_ = 0;
  begun_ = false;
  CommandRequest request;
  // Backup and verify are both compares of the control against the set.
  request.command = step == Step::Main ? job_.command : TransferCommands::Compare;
  request.control = control_;
  request.comPort = comPort_;
  request.fileName = job_.fileName;
  request.device = port_.Device();
  // The port is opened off the event loop first: a device server that is slow to connect or
  // to answer holds up this machine alone.
  port_.OpenAhead([this, request] {
    if (onProgress) onProgress();
    Guard([&] { engine_.FormActivate(request); });
  });
  // Called now so the line shows "connecting" while the port opens.
  if (onProgress) onProgress();
}

void Machine::CloseWindow() { engine_.FormClose(); }

void Machine::CommandEnded(CommandResult result) {
  // Carried on after the engine's step has returned: the next command is not begun inside
  // the end of the one before.
  QTimer::singleShot(0, &context_, [this, result] { AfterWrites([this, result] { StepEnded(result); }); });
}

void Machine::CommandBegins(TransferCommands command, const CommandRequest& request, int kind) {
  begun_ = true;
  recorder_.CommandBegins(command, request, kind);
}

void Machine::RowDone(const RowOutcome& outcome) {
  recorder_.RowDone(outcome);
  // The recorder gets every outcome; only done rows move the count.
  if (!DoneRow(outcome)) return;
  ++rowsDone_;
  // Backup and verify rows do not overwrite the main command's count.
  if (step_ == Step::Main) result_.done = rowsDone_;
  if (onProgress) onProgress();
}

void Machine::CommandEnds(CommandResult result, int kind, const QString& error) {
  recorder_.CommandEnds(result, kind, error);
}

void Machine::StepEnded(CommandResult result) {
  if (ended_) return;
  // The window's OK: the command is over and the port closed; the link's dialect stays.
  if (engine_.Link().TransferBusy) Guard([&] { engine_.OKClick(); });
  if (engine_.Link().TransferBusy) Guard([&] { engine_.FormClose(); });
  // A step stopped before its command began has done nothing: the engine's outcomes are
  // still those of the step before.
  if (step_ == Step::Main) result_.done = begun_ ? DistinctDone(engine_.State()) : 0;
  // The last outcome flagged in flight wins.
  if (begun_)
    for (const RowOutcome& o : engine_.State().Outcomes)
      if (o.inFlight) result_.inFlight = platform::DecodeCp850(o.num).trimmed();
  const TransferEngineState& state = engine_.State();
  // No answer, a port error or a stop end the machine through FinishAfterCut, with no further
  // step.
  switch (result) {
    case CommandResult::NoAnswer:
    case CommandResult::PortError:
    case CommandResult::Stopped: FinishAfterCut(result); return;
    case CommandResult::StoppedByControl:
      for (const RowOutcome& o : state.Outcomes)
        if (o.stopsTransfer) result_.detail = RefusalText(*job_.texts, o.code).trimmed();
      Finish(MachineResult::End::StoppedByControl, ExitStopped);
      return;
    case CommandResult::NotWritable:
      // Dialect 2 with unwritable values P12 and P40 gives "…in dialect 2: P12, P40".
      result_.detail = QStringLiteral("nothing written; these values cannot be written in dialect %1: %2")
                           .arg(engine_.Link().LinkKind)
                           .arg(unwritable_.join(QStringLiteral(", ")));
      Finish(MachineResult::End::NothingWritten, ExitFileOrPort);
      return;
    case CommandResult::WrongDialect:
      result_.detail = WrongDialectReason(state.DialectUndecided, job_.command == TransferCommands::WriteAll);
      Finish(MachineResult::End::NothingWritten, ExitFileOrPort);
      return;
    default: break;
  }
  // Cleared so the counts are this command's alone; notes, unlike these, add up over the steps.
  result_.refusedRows.clear();
  result_.differing.clear();
  for (const RowOutcome& o : state.Outcomes) {
    if (o.kind == RowOutcome::Kind::Refused) result_.refusedRows << o;
    if (o.kind == RowOutcome::Kind::Different) result_.differing << o;
    if (!o.outsideLimits.isEmpty()) result_.notes << QStringLiteral("the control holds %1").arg(o.outsideLimits);
  }
  result_.refused = int(result_.refusedRows.size());
  result_.different = int(result_.differing.size());
  // Verify and plain compare both go to AfterCompare.
  if (step_ == Step::Backup) {
    AfterBackup();
  } else if (job_.command == TransferCommands::ReadAll) {
    AfterReadAll();
  } else if (job_.command == TransferCommands::WriteAll && step_ == Step::Main) {
    AfterWriteAll();
  } else {
    AfterCompare();
  }
}

void Machine::AfterReadAll() {
  // A partial read is never stored: 118 of 120 rows gives "only 118 of 120 parameters read" and a
  // fault.
  if (result_.done < result_.total) {
    result_.detail =
        QStringLiteral("nothing stored: only %1 of %2 parameters read").arg(result_.done).arg(result_.total);
    Finish(MachineResult::End::Faults, ExitDifferences);
    return;
  }
  StoreOut();
}

void Machine::AfterBackup() {
  // Nothing is written without the control's values kept first.
  if (!result_.snapshot.isEmpty()) {
    result_.refusedRows.clear();
    result_.differing.clear();
    result_.refused = result_.different = 0;
    RunStep(Step::Main);
    return;
  }
  if (!snapshotFailure_.isEmpty()) {
    result_.detail = QStringLiteral("no snapshot of the control; nothing written");
    Finish(MachineResult::End::FileError, ExitFileOrPort);
    return;
  }
  // No snapshot, yet none failed to be written: the backup read was incomplete.
  result_.differing.clear();
  result_.different = 0;
  result_.detail = QStringLiteral("the control did not give every value; nothing written");
  Finish(MachineResult::End::Faults, ExitDifferences);
}

void Machine::AfterWriteAll() {
  // Any refused row ends the write as faulty, with no verify.
  if (result_.refused > 0) {
    Finish(MachineResult::End::Faults, ExitDifferences);
    return;
  }
  if (job_.verify) {
    RunStep(Step::Verify);
    return;
  }
  Finish(MachineResult::End::Done, ExitDone);
}

void Machine::AfterCompare() {
  if (result_.refused + result_.different > 0) {
    Finish(MachineResult::End::Faults, ExitDifferences);
    return;
  }
  // A clean verify counts as done; a plain compare counts as identical.
  Finish(step_ == Step::Verify ? MachineResult::End::Done : MachineResult::End::Identical, ExitDone);
}

void Machine::FinishAfterCut(CommandResult result) {
  switch (result) {
    case CommandResult::NoAnswer: Finish(MachineResult::End::NoAnswer, ExitNoAnswer); return;
    case CommandResult::PortError:
      result_.detail = portError_;
      Finish(MachineResult::End::PortError, ExitFileOrPort);
      return;
    // A stop, or any other result, ends as interrupted.
    default: Finish(MachineResult::End::Interrupted, ExitInterrupted); return;
  }
}

void Machine::Finish(MachineResult::End end, int status) {
  if (ended_) return;
  ended_ = true;
  if (engine_.Link().TransferBusy) Guard([&] { engine_.FormClose(); });
  result_.end = end;
  result_.status = status;
  result_.dialect = engine_.Link().LinkKind;
  result_.confirmed = engine_.Link().KindConfirmed;
  // A write's point still waiting for a read-back that did not come is kept now.
  if (history_) job_.historyWrites->Post([keeper = std::move(history_)]() mutable { keeper.reset(); });
  // Records are appended when their writes complete, so the exit status is stamped on them only
  // after pending writes.
  AfterWrites([this, status] {
    for (ServiceRecord& record : records_) record.exitStatus = status;
    if (onEnded) onEnded();
  });
}

void Machine::StoreOut() {
  // Written on the write queue, as the snapshots are: a slow disk holds up this machine alone.
  struct Stored {
    QString path;
    QString reason;
    bool stored = false;
  };
  const auto stored = std::make_shared<Stored>();
  stored->path = job_.outDir + QLatin1Char('/') + result_.machine.name + QStringLiteral(".par");
  ++writing_;
  job_.writes->Post(
      [stored, file = set_.Store(job_.file.control, job_.file.memo)] {
        stored->stored = StoreFileSafely(stored->path, WriteParamFile(file), &stored->reason);
      },
      [this, stored] {
        if (stored->stored) {
          result_.out = stored->path;
          // Finish runs before WriteDone, so its AfterWrites finds writing_ still at 1 and onEnded
          // waits for the WriteDone below.
          Finish(MachineResult::End::Done, ExitDone);
        } else {
          result_.detail = QStringLiteral("%1: %2").arg(stored->path, stored->reason);
          Finish(MachineResult::End::FileError, ExitFileOrPort);
        }
        WriteDone();
      });
}
