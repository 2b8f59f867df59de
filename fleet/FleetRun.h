#pragma once
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "fleet/FleetProgress.h"
#include "fleet/Machine.h"
#include "fleet/WriteQueue.h"
#include "link/ServiceLog.h"
#include "serial/PortNotifier.h"

class QEventLoop;

// All machines of a fleet run in one process, on the one event loop: each engine waits on
// its own line, so nothing one machine does holds up another. At most `jobs` run at once
// (0: all); the next waiting machine starts when one ends. Each machine's records go to the
// service log as it ends, whole, one after another, written off the event loop as the
// snapshots and history points are.
class FleetRun {
 public:
  FleetRun(const QList<MachineEntry>& machines, const FleetJob& job, int jobs, FleetProgress& progress,
           ServiceLog& log);
  ~FleetRun();
  FleetRun(const FleetRun&) = delete;
  FleetRun& operator=(const FleetRun&) = delete;

  // Runs until every machine has ended; their results in the order of the machines file.
  QList<MachineResult> Run();
  // Every machine stops at once (Ctrl-C); those not begun do not begin.
  void Stop();

 private:
  void StartWaiting();
  void Ended(int index);

  // Before the machines, which write through them and post their ports' notifications to it.
  WriteQueue writes_;
  WriteQueue historyWrites_;
  PortNotifier notifier_;
  std::vector<std::unique_ptr<Machine>> machines_;
  FleetProgress& progress_;
  ServiceLog& log_;
  int jobs_;
  int next_ = 0;
  int running_ = 0;
  int ended_ = 0;
  bool stopping_ = false;
  QObject context_;  // queued starts die with the run
  QEventLoop* loop_ = nullptr;
};
