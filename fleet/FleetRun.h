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
// (0: all); the next waiting machine starts when one ends, and only then is its set copied
// and its port made: memory grows with the machines at work, not with those listed. Each
// machine's records go to the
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
  // Machines that hold a set, an engine and a port now: those running, and one that has just
  // ended until the event loop turns. A machine waiting or done holds only its entry and result.
  int MachinesHeld() const;

 private:
  struct Slot {
    MachineEntry entry;
    std::unique_ptr<Machine> machine;  // only while it runs
    MachineResult result;              // once it has ended
    bool ended = false;
  };
  void StartWaiting();
  void Ended(int index);
  // Stopped before its turn: it ends without ever holding a set or a port.
  void EndUnstarted(int index);
  void LetGoRetired();

  // Before the queue that keeps them.
  history::PointsWaiting historyWaiting_;
  // Before the machines, which write through them and post their ports' notifications to it.
  // The service log's records one after another on one queue; the machines' files on a few,
  // a machine always on the same one, so that its own writes keep their order.
  WriteQueue writes_;
  std::vector<std::unique_ptr<WriteQueue>> fileWrites_;
  std::unique_ptr<WriteQueue> ownHistoryWrites_;  // unless the job brings one
  PortNotifier notifier_;
  FleetJob job_;
  int total_ = 0;  // the set's parameter rows
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Machine>> retired_;  // ended, let go at the loop's next turn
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
