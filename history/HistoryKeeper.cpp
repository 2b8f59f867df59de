#include "history/HistoryKeeper.h"

#include "history/HistoryRepository.h"
#include "history/MachineNames.h"
#include "history/PointQueue.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"

namespace history {
namespace {

// Whether the hint on naming machines has been given by `program` in this repository; the
// first call says no and notes that it has.
bool HintGivenBefore(const Repository& repo, const QString& program) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo.get()) != 0) return false;
  const git::Config config(raw);
  const QByteArray key = "parlix." + program.toUtf8() + "NameHint";
  int given = 0;
  if (git_config_get_bool(&given, config.get(), key.constData()) == 0 && given) return true;
  git_config_set_bool(config.get(), key.constData(), 1);
  return false;
}

}  // namespace

CommandFacts FactsOf(const ServiceRecord& record, const TransferEngineState& state, const QString& machine) {
  CommandFacts facts;
  facts.machine = machine;
  facts.command = record.command;
  facts.comPort = record.comPort;
  facts.device = record.device;
  facts.dialect = record.kind;
  facts.result = state.Result;
  facts.error = record.error;
  facts.outcomes = state.Outcomes;
  facts.when = QDateTime::currentDateTime();
  return facts;
}

QString HistoryFailureText(const QString& folder, const QString& reason) {
  return QStringLiteral("The history %1 cannot be written: %2").arg(folder, reason);
}

Keeper::Keeper(const QString& program, const QString& folder) : program_(program), folder_(folder) {}

Keeper::~Keeper() {
  if (deferred_) KeepNow(deferred_->set, deferred_->facts);
}

Keeper::Result Keeper::Keep(const ParamFile& set, CommandFacts facts) {
  if (deferred_) {
    Deferred write = std::move(*deferred_);
    deferred_.reset();
    if (facts.command == TransferCommands::Compare && facts.machine == write.facts.machine) {
      // The write's outcomes first: a row read back after it counts as read back.
      write.facts.outcomes += facts.outcomes;
      write.facts.when = facts.when;
      return KeepNow(write.set, write.facts);
    }
    KeepNow(write.set, write.facts);
  }
  if (writesReadBack && facts.command == TransferCommands::WriteAll) {
    deferred_ = Deferred{set, std::move(facts)};
    return {};
  }
  return KeepNow(set, std::move(facts));
}

void Keeper::Notice(const QString& message) {
  if (noticed_.contains(message)) return;
  noticed_ << message;
  if (onNotice) {
    onNotice(message);
  } else if (onFailure) {
    onFailure(message);
  }
}

void Keeper::Report(const QString& folder, const QString& reason) {
  if (reported_) return;
  reported_ = true;
  if (onFailure) onFailure(HistoryFailureText(folder, reason));
}

bool Keeper::CommitQueue(Repository& repo) {
  const QueueDrained drained = CommitQueueLocked(repo);
  for (const QString& note : drained.notes) Notice(note);
  if (!drained.error.isEmpty()) Report(repo.folder(), drained.error);
  return drained.error.isEmpty();
}

Keeper::Result Keeper::KeepNow(const ParamFile& set, CommandFacts facts) {
  Result result;
  // A command the control gave nothing in has nothing to keep: the history is not touched.
  if (!LeavesPoint(facts.command) || !GaveAnyValue(facts.outcomes)) return result;
  const QString folder = folder_.isEmpty() ? HistoryFolder() : folder_;
  const bool unnamed = facts.machine.isEmpty();
  if (unnamed) facts.machine = DefaultMachineName(set.control);
  result.machine = facts.machine;
  Repository repo;
  if (const NameRule rule = CheckMachineName(facts.machine); rule != NameRule::Ok) {
    Report(folder, QStringLiteral("no machine name: %1 (\"%2\")").arg(NameRuleText(rule), ShownName(facts.machine)));
    return result;
  }
  if (!repo.Open(folder, true, &result.error)) {
    Report(folder, result.error);
    return result;
  }
  bool done = false, unfinishedFirst = false;
  QString heldBy;
  {
    // Never waited for: while another program holds the history the point waits in the queue.
    git::WriteLock lock(repo.gitDir(), 0);
    if (lock.held()) {
      CommitQueue(repo);
      done = CommitCommandPoint(repo, set, facts, &result.committed, &result.id, &unfinishedFirst, &result.error);
    } else {
      done = result.queued = EnqueuePoint(folder, set, facts, &result.error);
      heldBy = lock.error();
    }
  }
  // Once the lock is let go, points queued meanwhile by others are not left behind: whoever
  // finds the lock held leaves them to its holder, who looks again after letting go.
  for (int round = 0; round < 8 && !QueueIsEmpty(folder); ++round) {
    git::WriteLock lock(repo.gitDir(), 0);
    if (!lock.held() || !CommitQueue(repo)) break;
  }
  if (result.queued && !QueueIsEmpty(folder)) {
    if (onQueued) {
      onQueued(folder);
    } else {
      Notice(QueuedText(folder, heldBy));
    }
  }
  if (!done) {
    Report(folder, result.error);
    return result;
  }
  if (unfinishedFirst && !noFirstPointSaid_.contains(facts.machine)) {
    noFirstPointSaid_ << facts.machine;
    if (onNoFirstPoint) {
      onNoFirstPoint(UnfinishedFirstText(facts.machine, facts.command));
    } else {
      Notice(UnfinishedFirstText(facts.machine, facts.command));
    }
  }
  for (const QString& note : repo.TakeNotes()) Notice(note);
  if (result.committed && unnamed && onDefaultName && !HintGivenBefore(repo, program_)) onDefaultName(facts.machine);
  return result;
}

}  // namespace history
