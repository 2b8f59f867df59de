#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "fleet/FleetProgress.h"
#include "fleet/MachineResult.h"
#include "fleet/WriteQueue.h"
#include "history/HistoryKeeper.h"
#include "i18n/Texts.h"
#include "link/SerialLink.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "serial/PortNotifier.h"
#include "serial/SerialPort.h"

// What every machine of a fleet run is to do.
struct FleetJob {
  TransferCommands command = TransferCommands::None;  // ReadAll, Compare or WriteAll
  bool verify = false;  // write-all: a compare after it
  bool backup = false;  // write-all: a compare first that keeps a snapshot, else nothing is written
  QString outDir;       // read-all: OUTDIR/NAME.par
  QString fileName;     // the set's file, as the records name it
  ParamFile file;       // the set as read; each machine works on its own copy
  const i18n::Texts* texts = nullptr;  // the run's language; outlives the machines
  bool keepRows = false;  // every row's outcome of every command into the result, for --json
  // The snapshots every machine of the run has made (the copies of a job share it). Machines
  // write on several queues at once: nothing is pruned while they do (one queue's pruning
  // could take another's snapshot just made); the run prunes once at its end, sparing all of
  // these, however many machines kept theirs.
  struct SnapshotsMade {
    QStringList Names() const {
      std::lock_guard<std::mutex> lk(mutex);
      return names;
    }
    void Add(const QString& name) {
      std::lock_guard<std::mutex> lk(mutex);
      names << name;
    }
    mutable std::mutex mutex;
    QStringList names;
  };
  std::shared_ptr<SnapshotsMade> snapshotsMade = std::make_shared<SnapshotsMade>();
  // Each machine keeps each command's point in its history through a keeper of its own, as
  // one run of a one-machine command does. A history that cannot be written goes to
  // onHistoryFailure, once from each machine.
  bool keepHistory = false;
  std::function<void(const QString& message)> onHistoryFailure;
  // What a keeper left out or kept aside, or that points wait in the queue: each as it comes.
  std::function<void(const QString& message)> onHistoryNotice;
  // A point waits in the history's queue (folder: the history's).
  std::function<void(const QString& folder)> onHistoryQueued;
  // Where what the machines leave is written, off the event loop (the run's; they outlive
  // the machines): a machine's snapshots and OUT file, which it waits for before it goes on,
  // and the history points, which it does not wait for (a history another program holds
  // locked must not hold up a backup's snapshot). Machines share a few write queues, so
  // that a hall's machines ending at once do not wait for each other's disk one by one.
  // The history's queue may be the caller's (drained at the run's end); the run makes its
  // own when it is not.
  WriteQueue* writes = nullptr;
  WriteQueue* historyWrites = nullptr;
  // The points handed to the history queue and not yet taken there: those of machines that
  // end together are committed together (the run's; it outlives the machines).
  history::PointsWaiting* historyWaiting = nullptr;
  // What carries every machine's port notifications to the run's event loop (the run's;
  // it outlives the machines): the loop then watches one descriptor, not one a machine.
  PortNotifier* notifier = nullptr;
};

// What is done to a command's rows: "read", "written" or "compared".
QString RowsWord(TransferCommands command);

// One machine of a fleet run: its name and device, its own copy of the set, its own engine,
// port, reply timer and history keeper. It runs its commands one after another on the event
// loop it shares with the others; nothing it does there waits (its port is opened, and what
// it leaves is written, on other threads), and nothing that happens to it (no answer, a
// refusal, a port error, a dropped line) reaches another machine.
class Machine : private TransferView, private TransferRecorder {
 public:
  // `writes`, when given, takes the place of the job's queue for this machine's files.
  Machine(const MachineEntry& entry, const FleetJob& job, WriteQueue* writes = nullptr);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Begins the first command.
  void Start();
  // Ctrl-C: the command in hand ends at once, the port is closed; the machine ends as
  // interrupted (or as not started, before Start).
  void Stop();
  bool Started() const { return started_; }
  bool Ended() const { return ended_; }

  const MachineResult& Result() const { return result_; }
  MachineLine Line() const;
  // The service log's records of its commands, each with the machine's exit status.
  std::vector<ServiceRecord> TakeRecords() { return std::move(records_); }

  std::function<void()> onProgress;  // its line changed
  std::function<void()> onEnded;     // Result() is final

 private:
  enum class Step { Backup, Main, Verify };

  void RunStep(Step step);
  void StepEnded(CommandResult result);
  void AfterReadAll();
  void AfterBackup();
  void AfterCompare();
  void AfterWriteAll();
  void Finish(MachineResult::End end, int status);
  // The snapshot and record of the command that has just ended, and its history point, each
  // written on its queue; the machine goes on once the snapshot and record are.
  void KeepAfterCommand(const ServiceRecord& ended);
  void AfterWrites(std::function<void()> next);
  void WriteDone();
  void FinishAfterCut(CommandResult result);
  template <typename Fn>
  void Guard(Fn fn);
  void StoreOut();  // OUTDIR/NAME.par, then the machine's end
  QString StepWord() const;

  // TransferView: only what a machine's line and outcome need.
  void CommandStarting() override {}
  void SetStatus(const QString&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void ValueStored(int, const QByteArray&) override {}
  void ClearResultLines() override {}
  void AddResultLine(const QString&) override {}
  void SetHeading(const QString&) override {}
  void ShowResultPanel() override {}
  void ShowOk(bool) override {}
  void NoAnswer() override {}
  void ValuesNotWritable(const QStringList& problems) override { unwritable_ = problems; }
  void CloseWindow() override;
  void CommandEnded(CommandResult result) override;

  // TransferRecorder: the service record of each command, and the rows done.
  void CommandBegins(TransferCommands command, const CommandRequest& request, int kind) override;
  void RowDone(const RowOutcome& outcome) override;
  void ErrorListed(const QString& line) override { recorder_.ErrorListed(line); }
  void CommandEnds(CommandResult result, int kind, const QString& error) override;

  FleetJob job_;
  MachineResult result_;
  ParameterSet set_;
  QString control_;
  int comPort_ = 0;
  QObject context_;  // queued steps die with the machine
  TSerialPort port_;
  SerialTransferPort portLink_;
  QTimer timer1_;
  QtReplyTimer timer_;
  TransferEngine engine_;
  ServiceRecorder recorder_{QStringLiteral("parlix-cli fleet"), *job_.texts};
  std::vector<ServiceRecord> records_;
  std::shared_ptr<history::Keeper> history_;  // used on the history queue only
  int writing_ = 0;  // posted to the write queue and not yet done
  std::vector<std::function<void()>> afterWrites_;
  Step step_ = Step::Main;
  int rowsDone_ = 0;  // of the command in hand
  bool begun_ = false;  // the step's command has begun (its port is open)
  bool started_ = false;
  bool ended_ = false;
  bool stopping_ = false;
  QString portError_;
  QString snapshotFailure_;
  QStringList unwritable_;  // of the write the dialect found refused
};
