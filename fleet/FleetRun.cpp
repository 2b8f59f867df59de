#include "fleet/FleetRun.h"

#include <QEventLoop>
#include <QTimer>

#include "fleet/FleetSummary.h"
#include "history/Git.h"
#include "link/ExitStatus.h"
#include "link/Snapshots.h"

namespace {
constexpr int kFileWriteQueues = 4;
}  // namespace

FleetRun::FleetRun(const QList<MachineEntry>& machines, const FleetJob& job, int jobs, FleetProgress& progress,
                   ServiceLog& log)
    : job_(job), progress_(progress), log_(log), jobs_(jobs > 0 ? jobs : int(machines.size())) {
  // The log is written on the write queue; its failure is told on the event loop.
  if (log_.onFailure)
    log_.onFailure = [this, tell = log_.onFailure](const QString& message) {
      writes_.OnLoop([tell, message] { tell(message); });
    };
  // Each waits mostly on its disk's flush: a few at once overlap those waits.
  for (int i = 0; i < kFileWriteQueues; ++i) fileWrites_.push_back(std::make_unique<WriteQueue>());
  if (!job_.historyWrites) {
    ownHistoryWrites_ = std::make_unique<WriteQueue>();
    job_.historyWrites = ownHistoryWrites_.get();
  }
  job_.historyWaiting = &historyWaiting_;
  job_.notifier = &notifier_;
  // The history library's start (it reads the system's list of certificates) runs on the
  // history queue while the machines are on the line, not behind the first point.
  if (job_.keepHistory) job_.historyWrites->Post(history::git::EnsureLibrary);
  ParameterSet set;
  set.TakeOver(job.file);
  total_ = set.ParamRowCount();
  slots_.resize(size_t(machines.size()));
  for (int i = 0; i < machines.size(); ++i) slots_[size_t(i)].entry = machines[i];
}

FleetRun::~FleetRun() = default;

QList<MachineResult> FleetRun::Run() {
  StartWaiting();
  if (ended_ < int(slots_.size())) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  for (const auto& queue : fileWrites_) queue->Drain();
  if (const QStringList made = job_.snapshotsMade->Names(); !made.isEmpty())
    PruneSnapshots(SnapshotFolder(), kSnapshotsKept, made);
  writes_.Drain();
  job_.historyWrites->Drain();
  LetGoRetired();
  progress_.Finish();
  QList<MachineResult> results;
  for (const Slot& slot : slots_) results << slot.result;
  return results;
}

void FleetRun::Stop() {
  stopping_ = true;
  for (int i = 0; i < int(slots_.size()); ++i) {
    Slot& slot = slots_[size_t(i)];
    if (slot.ended) continue;
    if (slot.machine) {
      slot.machine->Stop();
    } else {
      EndUnstarted(i);
    }
  }
}

void FleetRun::LetGoRetired() {
  // Moved out first: a machine going away may not find the list it is in half torn down.
  const std::vector<std::unique_ptr<Machine>> gone = std::move(retired_);
  retired_.clear();
}

int FleetRun::MachinesHeld() const {
  int held = int(retired_.size());
  for (const Slot& slot : slots_) held += slot.machine ? 1 : 0;
  return held;
}

void FleetRun::StartWaiting() {
  while (!stopping_ && running_ < jobs_ && next_ < int(slots_.size())) {
    const int index = next_++;
    Slot& slot = slots_[size_t(index)];
    if (slot.ended) continue;
    slot.machine = std::make_unique<Machine>(slot.entry, job_, fileWrites_[size_t(index) % fileWrites_.size()].get());
    Machine* m = slot.machine.get();
    m->onProgress = [this, m, index] { progress_.Set(index, m->Line()); };
    m->onEnded = [this, index] { Ended(index); };
    ++running_;
    m->Start();
    // One start a turn of the event loop: opening a port takes a while, and the machines
    // begun already must have their replies taken before their time-outs run out.
    QTimer::singleShot(0, &context_, [this] { StartWaiting(); });
    return;
  }
}

void FleetRun::Ended(int index) {
  Slot& slot = slots_[size_t(index)];
  Machine& m = *slot.machine;
  if (m.Started()) --running_;
  ++ended_;
  slot.ended = true;
  slot.result = m.Result();
  writes_.Post([this, records = m.TakeRecords()] {
    for (const ServiceRecord& record : records) log_.Keep(record);
  });
  progress_.Ended(index, m.Line());
  // Let go once the machine's own call that told of its end has returned.
  if (retired_.empty()) QTimer::singleShot(0, &context_, [this] { LetGoRetired(); });
  retired_.push_back(std::move(slot.machine));
  if (ended_ == int(slots_.size())) {
    if (loop_) loop_->quit();
    return;
  }
  StartWaiting();
}

void FleetRun::EndUnstarted(int index) {
  Slot& slot = slots_[size_t(index)];
  slot.ended = true;
  ++ended_;
  MachineResult& r = slot.result;
  r.machine = slot.entry;
  r.end = MachineResult::End::NotStarted;
  r.status = ExitInterrupted;
  r.dialect = LinkSession().LinkKind;
  r.confirmed = false;
  r.total = total_;
  r.doneWhat = RowsWord(job_.command);
  MachineLine line;
  line.name = slot.entry.name;
  line.total = total_;
  line.state = OutcomeText(r);
  line.ended = true;
  progress_.Ended(index, line);
  if (ended_ == int(slots_.size()) && loop_) loop_->quit();
}
