#include "history/HistoryKeeper.h"

#include "history/HistoryRepository.h"
#include "history/MachineNames.h"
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

Keeper::Result Keeper::KeepNow(const ParamFile& set, CommandFacts facts) {
  Result result;
  // A command the control gave nothing in has nothing to keep: the history is not touched.
  if (!LeavesPoint(facts.command) || !GaveAnyValue(facts.outcomes)) return result;
  const QString folder = folder_.isEmpty() ? HistoryFolder() : folder_;
  const bool unnamed = facts.machine.isEmpty();
  if (unnamed) facts.machine = DefaultMachineName(set.control);
  result.machine = facts.machine;
  Repository repo;
  Repository::Kept kept = Repository::Kept::NothingChanged;
  if (const NameRule rule = CheckMachineName(facts.machine); rule != NameRule::Ok) {
    result.error = QStringLiteral("no machine name: %1 (\"%2\")").arg(NameRuleText(rule), facts.machine);
  } else if (repo.Open(folder, true, &result.error) &&
             repo.CommitPoint(facts.machine, facts.when,
                              [&](const QByteArray* previous) { return DraftPoint(set, facts, previous); }, &kept,
                              &result.id, &result.error)) {
    result.committed = kept == Repository::Kept::Committed;
    if (result.committed && unnamed && onDefaultName && !HintGivenBefore(repo, program_))
      onDefaultName(facts.machine);
    return result;
  }
  if (!reported_) {
    reported_ = true;
    if (onFailure) onFailure(HistoryFailureText(folder, result.error));
  }
  return result;
}

}  // namespace history
