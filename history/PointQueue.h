#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "history/HistoryPoint.h"
#include "params/ParamFile.h"

// Points that could not be committed when their command ended (another program held the
// history): each one a file in a folder beside the repository, written whole or not at all,
// committed in the order made at the next chance (the next point, `history`, a pull's end).
namespace history {

class Repository;

// Under the write lock, held by the caller: the point of `facts` drafted on the machine's
// last point and committed when worth keeping (Repository::CommitPoint). *unfinishedFirst:
// none was made as the machine has no point yet and the command did not give or take every
// row. *id may be null.
bool CommitCommandPoint(Repository& repo, const ParamFile& set, const CommandFacts& facts, bool* committed,
                        QString* id, bool* unfinishedFirst, QString* why);

// One command's point of CommitCommandPoints, and what became of it.
struct CommandPoint {
  CommandPoint(const ParamFile* s, const CommandFacts* f) : set(s), facts(f) {}
  const ParamFile* set = nullptr;
  const CommandFacts* facts = nullptr;
  bool done = false;  // committed, or nothing worth committing
  bool committed = false;
  bool unfinishedFirst = false;
  QString id;
  QString why;
};

// The same for several points together, each drafted on the one before
// (Repository::CommitPoints).
void CommitCommandPoints(Repository& repo, std::vector<CommandPoint>& points);

// <repository folder>-queue
QString QueueFolder(const QString& historyFolder);

// The point of `facts` made later from `set`. False with *why when it cannot be written.
bool EnqueuePoint(const QString& historyFolder, const ParamFile& set, const CommandFacts& facts, QString* why);

bool QueueIsEmpty(const QString& historyFolder);

// What committing the queue did.
struct QueueDrained {
  int committed = 0;
  QStringList notes;  // points made of nothing (a first point cut short), files that could not be read
  QString error;      // why the queue stopped; the points left wait for the next chance
};

// Under the repository's write lock, held by the caller: every waiting point in order.
QueueDrained CommitQueueLocked(Repository& repo);

// The same when the write lock is free now (or within waitMs); nothing while another holds it.
QueueDrained CommitQueueNow(Repository& repo, int waitMs = 0);

// Each note and the error of a drained queue, as sentences.
QStringList DrainedTexts(const QueueDrained& drained, const QString& historyFolder);

// The text said once when points go into the queue.
QString QueuedText(const QString& historyFolder, const QString& why);

}  // namespace history
