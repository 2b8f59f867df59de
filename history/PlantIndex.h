#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include "history/Approved.h"
#include "history/HistoryQuery.h"
#include "history/HistoryRepository.h"
#include "params/ParamFile.h"

// What the plant view shows of every machine, kept as an index of the history: each
// machine's points, its last file and its drift from its approved set. It follows the head:
// when new commits arrive, only the machines they touched are read again.
namespace history {

struct IndexedMachine {
  QString name;
  QList<Point> points;  // newest first; never empty
  ParamFile last;       // the file of its last point
  bool lastReadable = false;
  bool hasApproved = false;
  ParamFile approved;
  MachineDrift drift;
  // Parameter number (as the file writes it, blanks aside) -> the index in `points` of the
  // point where its value last changed.
  QHash<QByteArray, int> changedAt;
};

class PlantIndex {
 public:
  explicit PlantIndex(const QString& folder);

  // Catches up with the head; false with *why when the history cannot be read (the index
  // keeps nothing then, so that nothing stale is shown as the plant).
  bool Refresh(QString* why);

  const QMap<QString, IndexedMachine>& machines() const { return machines_; }
  const IndexedMachine* machine(const QString& name) const;
  QString head() const { return head_; }
  const Repository& repository() const { return repo_; }
  // How many machines the last Refresh read again (all of them after a rebuild).
  int lastReread() const { return reread_; }

 private:
  bool Forget(const QString& failed, QString* why);
  void NoteChanges(IndexedMachine* m) const;
  bool Rebuild(const git_commit* head, QString* why);
  bool Reread(const QStringList& names, const git_commit* head, QString* why);
  // One machine from its last point at `head`; its points are `known` or, when null, read.
  bool Reread(const QString& name, const git_commit* head, const QList<Point>* known, QString* why);
  QStringList TouchedSince(const git_oid& from, const git_oid& to, bool* complete);

  QString folder_;
  Repository repo_;
  bool open_ = false;
  QString head_;
  QMap<QString, IndexedMachine> machines_;
  int reread_ = 0;
};

}  // namespace history
