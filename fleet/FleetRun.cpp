#include "fleet/FleetRun.h"

#include <QEventLoop>
#include <QTimer>

FleetRun::FleetRun(const QList<MachineEntry>& machines, const FleetJob& job, int jobs, FleetProgress& progress,
                   ServiceLog& log)
    : progress_(progress), log_(log), jobs_(jobs > 0 ? jobs : int(machines.size())) {
  // The log is written on the write queue; its failure is told on the event loop.
  if (log_.onFailure)
    log_.onFailure = [this, tell = log_.onFailure](const QString& message) {
      writes_.OnLoop([tell, message] { tell(message); });
    };
  FleetJob machineJob = job;
  machineJob.writes = &writes_;
  machineJob.historyWrites = &historyWrites_;
  machineJob.notifier = &notifier_;
  for (int i = 0; i < machines.size(); ++i) {
    auto machine = std::make_unique<Machine>(machines[i], machineJob);
    Machine* m = machine.get();
    m->onProgress = [this, m, i] { progress_.Set(i, m->Line()); };
    m->onEnded = [this, i] { Ended(i); };
    machines_.push_back(std::move(machine));
  }
}

FleetRun::~FleetRun() = default;

QList<MachineResult> FleetRun::Run() {
  StartWaiting();
  if (ended_ < int(machines_.size())) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  writes_.Drain();
  historyWrites_.Drain();
  progress_.Finish();
  QList<MachineResult> results;
  for (const auto& m : machines_) results << m->Result();
  return results;
}

void FleetRun::Stop() {
  stopping_ = true;
  for (const auto& m : machines_) m->Stop();
}

void FleetRun::StartWaiting() {
  while (!stopping_ && running_ < jobs_ && next_ < int(machines_.size())) {
    Machine& m = *machines_[size_t(next_++)];
    if (m.Ended()) continue;
    ++running_;
    m.Start();
    // One start a turn of the event loop: opening a port takes a while, and the machines
    // begun already must have their replies taken before their time-outs run out.
    QTimer::singleShot(0, &context_, [this] { StartWaiting(); });
    return;
  }
}

void FleetRun::Ended(int index) {
  Machine& m = *machines_[size_t(index)];
  if (m.Started()) --running_;
  ++ended_;
  writes_.Post([this, records = m.TakeRecords()] {
    for (const ServiceRecord& record : records) log_.Keep(record);
  });
  progress_.Ended(index, m.Line());
  if (ended_ == int(machines_.size())) {
    if (loop_) loop_->quit();
    return;
  }
  StartWaiting();
}
