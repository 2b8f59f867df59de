#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "history/HistoryPoint.h"
#include "params/ParamFile.h"

struct ServiceRecord;
struct TransferEngineState;

// The one call at the end of each transfer command, from the window, parlix-cli and a fleet
// run: the command's point goes into the machine's history. Nothing here stops a transfer.
namespace history {

class Repository;

// The facts of the command whose record is being closed, from the engine's outcomes.
// machine: the name the user gave; empty for none.
CommandFacts FactsOf(const ServiceRecord& record, const TransferEngineState& state, const QString& machine);

class Keeper {
 public:
  // program: "window" or "cli", for the hint on naming machines; folder: the repository
  // (HistoryFolder() at each keep when empty).
  explicit Keeper(const QString& program, const QString& folder = {});
  // A point still deferred is kept now.
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  struct Result {
    bool committed = false;
    bool queued = false;  // another program held the history: the point waits in the queue
    QString machine;
    QString id;
    QString error;
  };
  // Commits the point of a command that leaves one (LeavesPoint), for facts.machine or,
  // when that is empty, the set's default name. set: the open set as the command found it.
  // With writesReadBack a write-all's point waits instead (nothing is returned for it); a
  // point waiting is kept first, or, when this is the compare that reads back what that
  // write wrote, kept as one point with the values read back.
  Result Keep(const ParamFile& set, CommandFacts facts);

  // A point handed over by its keeper's owner to be kept with others'.
  struct Handed {
    std::shared_ptr<Keeper> keeper;
    ParamFile set;
    CommandFacts facts;
  };
  // Each point as its keeper's Keep would keep it, said through its keeper; the points of
  // one history are committed together (Repository::CommitPoints), so that a burst of
  // points (a hall's machines ending at once) costs about what one costs.
  static void KeepTogether(const std::vector<Handed>& points);

  // --verify: each write-all is read back by the compare after it, so its point waits for
  // that compare's outcomes and holds what the control holds afterwards, not what was sent.
  bool writesReadBack = false;

  // The first failure of this keeper, with its reason; later ones are not passed on (a
  // transfer goes on whatever happens to its history).
  std::function<void(const QString& message)> onFailure;
  // Each once per keeper: something the history left out or kept aside while the point was
  // committed (an entry that is no regular file, edits kept aside, git's index left behind).
  // Unset: said through onFailure.
  std::function<void(const QString& message)> onNotice;
  // A point went into the queue and still waits there once this keep is done (another
  // program holds the history). Unset: said once through onNotice.
  std::function<void(const QString& folder)> onQueued;
  // No first point was made of a command that did not give or take every row
  // (UnfinishedFirstText): once per machine and keeper, however many commands of the run
  // (apply's compare and its writes) made none. Unset: said through onNotice.
  std::function<void(const QString& message)> onNoFirstPoint;
  // Once per data root and program: a machine was kept under its control type's name.
  std::function<void(const QString& name)> onDefaultName;

 private:
  // A point to be kept now, and what became of it.
  struct Point {
    Point(Keeper* k, ParamFile s, CommandFacts f) : keeper(k), set(std::move(s)), facts(std::move(f)) {}
    Keeper* keeper = nullptr;
    ParamFile set;
    CommandFacts facts;
    Result result;
    QString folder;
    bool unnamed = false;
    bool done = false;
    bool unfinishedFirst = false;
  };
  // What Keep(set, facts) has kept now, appended in order: a write's point that waited, then
  // this one, unless it waits. True when the last one appended is this one.
  bool Take(const ParamFile& set, CommandFacts facts, std::vector<Point>* now);
  static void KeepNow(std::vector<Point>& points);
  // Points of one history: committed together, or queued together while another program
  // holds it.
  static void KeepIn(const std::vector<Point*>& points);
  void Notice(const QString& message);
  void Report(const QString& folder, const QString& reason);
  bool CommitQueue(Repository& repo);

  QString program_;
  QString folder_;
  bool reported_ = false;
  QStringList noticed_;
  QStringList noFirstPointSaid_;  // machines
  struct Deferred {
    ParamFile set;
    CommandFacts facts;
  };
  std::optional<Deferred> deferred_;
};

// Points of several keepers waiting for the one thread that keeps them (a fleet's history
// queue): each is added as its command ends, and a keep takes all that wait then.
class PointsWaiting {
 public:
  // From any thread. True when none waited before: the caller has KeepAll run once, for
  // this point and every one added until it runs.
  bool Add(Keeper::Handed point);
  // Keeps every point waiting now (Keeper::KeepTogether).
  void KeepAll();

 private:
  std::mutex mutex_;
  std::vector<Keeper::Handed> points_;
};

// The text reported when the history cannot be written.
QString HistoryFailureText(const QString& folder, const QString& reason);

}  // namespace history
