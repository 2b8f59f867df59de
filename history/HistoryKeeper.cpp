/*
 * Turns the facts of a finished transfer command into a point in a machine's history repository.
 * Keep and KeepTogether first pass each point through Take, which can hold a write-all back until
 * its read-back compare arrives. KeepNow drops points with nothing to keep, names the machine, and
 * groups the points by folder. KeepIn then commits each group under the repository's write lock,
 * or puts it in the queue when another program holds the lock. Failures and notices reach each
 * keeper's callbacks at most once, and PointsWaiting gathers handed points from many threads for a
 * single keeping thread.
 */
#include "history/HistoryKeeper.h"

#include <algorithm>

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
  // When the repository config cannot be opened this answers "not given", so the hint may be given
  // again.
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo.get()) != 0) return false;
  const git::Config config(raw);
  // The key holds the program's name, so the window and the cli each give the hint once per
  // repository.
  const QByteArray key = "parlix." + program.toUtf8() + "NameHint";
  int given = 0;
  if (git_config_get_bool(&given, config.get(), key.constData()) == 0 && given) return true;
  // Marking the hint happens during the query itself, so the first caller gets false and every
  // later caller gets true.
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
  // The time is taken when the record is closed, not when the command started.
  facts.when = QDateTime::currentDateTime();
  return facts;
}

QString HistoryFailureText(const QString& folder, const QString& reason) {
  return QStringLiteral("The history %1 cannot be written: %2").arg(folder, reason);
}

Keeper::Keeper(const QString& program, const QString& folder) : program_(program), folder_(folder) {}

Keeper::~Keeper() {
  // A write-all whose compare never came is still committed, with its write outcomes only.
  if (!deferred_) return;
  std::vector<Point> now;
  now.emplace_back(this, std::move(deferred_->set), std::move(deferred_->facts));
  deferred_.reset();
  KeepNow(now);
}

bool Keeper::Take(const ParamFile& set, CommandFacts facts, std::vector<Point>* now) {
  if (deferred_) {
    Deferred write = std::move(*deferred_);
    deferred_.reset();
    // Only a compare of the same machine counts as the read-back; any other command lets the held
    // write go in alone, ahead of the new point.
    const bool readBack = facts.command == TransferCommands::Compare && facts.machine == write.facts.machine;
    if (readBack) {
      // The write's outcomes first: a row read back after it counts as read back.
      write.facts.outcomes += facts.outcomes;
      write.facts.when = facts.when;
    }
    now->emplace_back(this, std::move(write.set), std::move(write.facts));
    // The merged point stands for this compare, so no separate point is added and true is
    // returned.
    if (readBack) return true;
  }
  if (writesReadBack && facts.command == TransferCommands::WriteAll) {
    // Held back without a result: Keep then returns an empty Result for it.
    deferred_ = Deferred{set, std::move(facts)};
    return false;
  }
  now->emplace_back(this, set, std::move(facts));
  return true;
}

Keeper::Result Keeper::Keep(const ParamFile& set, CommandFacts facts) {
  std::vector<Point> now;
  const bool own = Take(set, std::move(facts), &now);
  KeepNow(now);
  // The result of the last point added is returned only when that point is this command's own.
  return own ? now.back().result : Result{};
}

void Keeper::KeepTogether(const std::vector<Handed>& points) {
  std::vector<Point> now;
  // Take's answer is ignored here, since results are given through each keeper's callbacks.
  for (const Handed& handed : points) handed.keeper->Take(handed.set, handed.facts, &now);
  KeepNow(now);
}

bool PointsWaiting::Add(Keeper::Handed point) {
  const std::lock_guard<std::mutex> lock(mutex_);
  points_.push_back(std::move(point));
  // True only for the first point into an empty list, so one KeepAll is scheduled for a whole
  // burst.
  return points_.size() == 1;
}

void PointsWaiting::KeepAll() {
  std::vector<Keeper::Handed> taken;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Swapping under the lock lets Add go on while the slow commits run without it.
    taken.swap(points_);
  }
  Keeper::KeepTogether(taken);
}

void Keeper::Notice(const QString& message) {
  // Each text is passed on once per keeper, and falls back to onFailure when onNotice is unset.
  if (noticed_.contains(message)) return;
  noticed_ << message;
  if (onNotice) {
    onNotice(message);
  } else if (onFailure) {
    onFailure(message);
  }
}

void Keeper::Report(const QString& folder, const QString& reason) {
  // Only the first failure of a keeper is reported.
  if (reported_) return;
  reported_ = true;
  if (onFailure) onFailure(HistoryFailureText(folder, reason));
}

bool Keeper::CommitQueue(Repository& repo) {
  const QueueDrained drained = CommitQueueLocked(repo);
  for (const QString& note : drained.notes) Notice(note);
  // Queue notes are passed on even when draining fails; true means the queue was committed without
  // error.
  if (!drained.error.isEmpty()) Report(repo.folder(), drained.error);
  return drained.error.isEmpty();
}

void Keeper::KeepNow(std::vector<Point>& points) {
  std::vector<Point*> ready;
  for (Point& p : points) {
    // A command the control gave nothing in has nothing to keep: the history is not touched.
    if (!LeavesPoint(p.facts.command) || !GaveAnyValue(p.facts.outcomes)) continue;
    // The folder is resolved at each keep when none was given, so each point carries its own
    // folder.
    p.folder = p.keeper->folder_.isEmpty() ? HistoryFolder() : p.keeper->folder_;
    p.unnamed = p.facts.machine.isEmpty();
    if (p.unnamed) p.facts.machine = DefaultMachineName(p.set.control);
    p.result.machine = p.facts.machine;
    // A name that fails the rules (the default name included) is reported and that point alone is
    // skipped.
    if (const NameRule rule = CheckMachineName(p.facts.machine); rule != NameRule::Ok) {
      p.keeper->Report(p.folder,
                       QStringLiteral("no machine name: %1 (\"%2\")").arg(NameRuleText(rule), ShownName(p.facts.machine)));
      continue;
    }
    ready.push_back(&p);
  }
  while (!ready.empty()) {
    std::vector<Point*> same, others;
    // Points are split by folder in order: folders A, B, A give a group A, A first, then a group
    // B.
    for (Point* p : ready) (p->folder == ready.front()->folder ? same : others).push_back(p);
    KeepIn(same);
    ready.swap(others);
  }
}

void Keeper::KeepIn(const std::vector<Point*>& points) {
  const QString folder = points.front()->folder;
  // The queue's points and the work tree's notes are the first keeper's to say.
  Keeper& first = *points.front()->keeper;
  Repository repo;
  // If the repository cannot be opened, each point's keeper gets the error once, and nothing is
  // queued.
  if (QString error; !repo.Open(folder, true, &error)) {
    for (Point* p : points) {
      p->result.error = error;
      p->keeper->Report(folder, error);
    }
    return;
  }
  QString heldBy;
  {
    // Never waited for: while another program holds the history the points wait in the queue.
    git::WriteLock lock(repo.gitDir(), 0);
    if (lock.held()) {
      // Draining the queue first puts older queued points into the history before these.
      first.CommitQueue(repo);
      std::vector<CommandPoint> work;
      work.reserve(points.size());
      for (Point* p : points) work.emplace_back(&p->set, &p->facts);
      CommitCommandPoints(repo, work);
      for (size_t i = 0; i < points.size(); ++i) {
        Point& p = *points[i];
        p.done = work[i].done;
        p.unfinishedFirst = work[i].unfinishedFirst;
        p.result.committed = work[i].committed;
        p.result.id = work[i].id;
        p.result.error = work[i].why;
      }
    } else {
      // done follows whether the queue took the point, so only a failed enqueue is reported below.
      for (Point* p : points) p->done = p->result.queued = EnqueuePoint(folder, p->set, p->facts, &p->result.error);
      heldBy = lock.error();
    }
  }
  // Once the lock is let go, points queued meanwhile by others are not left behind: whoever
  // finds the lock held leaves them to its holder, who looks again after letting go.
  for (int round = 0; round < 8 && !QueueIsEmpty(folder); ++round) {
    git::WriteLock lock(repo.gitDir(), 0);
    if (!lock.held() || !first.CommitQueue(repo)) break;
  }
  const bool queued = std::any_of(points.begin(), points.end(), [](const Point* p) { return p->result.queued; });
  // Nothing is said about queueing when the loop above has already drained the queue.
  const bool stillQueued = queued && !QueueIsEmpty(folder);
  for (Point* p : points) {
    Keeper& keeper = *p->keeper;
    if (p->result.queued && stillQueued) {
      if (keeper.onQueued) {
        keeper.onQueued(folder);
      } else {
        keeper.Notice(QueuedText(folder, heldBy));
      }
    }
    if (!p->done) {
      keeper.Report(folder, p->result.error);
    } else if (p->unfinishedFirst && !keeper.noFirstPointSaid_.contains(p->facts.machine)) {
      keeper.noFirstPointSaid_ << p->facts.machine;
      if (keeper.onNoFirstPoint) {
        keeper.onNoFirstPoint(UnfinishedFirstText(p->facts.machine, p->facts.command));
      } else {
        keeper.Notice(UnfinishedFirstText(p->facts.machine, p->facts.command));
      }
    }
  }
  for (const QString& note : repo.TakeNotes()) first.Notice(note);
  // Short-circuiting matters: HintGivenBefore writes the repository config, so it runs only for
  // points that would give the hint.
  for (Point* p : points)
    if (p->result.committed && p->unnamed && p->keeper->onDefaultName && !HintGivenBefore(repo, p->keeper->program_))
      p->keeper->onDefaultName(p->facts.machine);
}

}  // namespace history
