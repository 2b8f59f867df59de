#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
  Result KeepNow(const ParamFile& set, CommandFacts facts);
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

// The text reported when the history cannot be written.
QString HistoryFailureText(const QString& folder, const QString& reason);

}  // namespace history
