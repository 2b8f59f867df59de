#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "history/Git.h"
#include "history/HistoryPoint.h"
#include "history/WorkTree.h"

// The history repository: a plain git repository in the data root, one parameter file per
// machine at its top level (NAME.par), one commit per point. Any git client reads it.
namespace history {

// <data root>/history, taken at each call.
QString HistoryFolder();

// "NAME.par".
QString FileNameOf(const QString& machine);

class Repository {
 public:
  // Opens the repository in `folder`; with `create` it is made there when missing (an
  // empty branch "main" and a work tree). False with *why.
  bool Open(const QString& folder, bool create, QString* why);
  git_repository* get() const { return repo_.get(); }
  QString folder() const { return folder_; }
  QString gitDir() const;
  // "main", or the branch a clone made by another client is on: the one the history began
  // on, wherever HEAD is turned by hand.
  QString Branch() const;
  QByteArray BranchRef() const;
  // The head commit; null while there is none or it cannot be read.
  git::Commit Head() const;
  // The head commit (null while the branch has none) with its tree read. False with *why
  // (DamageText) when the branch names a commit, or the commit a tree, that cannot be read.
  bool ReadHead(git::Commit* head, QString* why) const;
  // The machine's regular file in `commit` (null: none): *present false when it has none;
  // false with *why (DamageText) when it has one that cannot be read.
  bool MachineFile(const git_commit* commit, const QString& machine, QByteArray* bytes, bool* present,
                   QString* why) const;
  // The machine's file at the head; false when it has none or it cannot be read.
  bool LastPoint(const QString& machine, QByteArray* bytes) const;
  // "the history F is damaged: WHAT; nothing is committed over it ..."
  QString DamageText(const QString& what) const;

  enum class Kept { Committed, NothingChanged };
  // One point of CommitPoints, and what became of it. The caller holds the write lock:
  // `draft` gets the machine's last point (nullptr when none) and makes the new one; a draft
  // worth keeping is committed (author: Author(when)) and its file written into the work
  // tree; `id` gets the new commit's id. Nothing is committed over a head, tree or last
  // point that cannot be read.
  struct PointWork {
    PointWork(const QString& m, const QDateTime& w, std::function<PointDraft(const QByteArray* previous)> d)
        : machine(m), when(w), draft(std::move(d)) {}
    QString machine;
    QDateTime when;
    std::function<PointDraft(const QByteArray* previous)> draft;
    Kept kept = Kept::NothingChanged;
    QString id;
    QString why;  // this point alone is not kept: the machine's last point cannot be read
  };
  // CommitPoint for each of `points` in order, each commit on the one before: the branch
  // moves once, to the last, and the work tree follows once. With more than one point their
  // objects go into one pack, on disk before the branch names any of them. False with *why
  // when none is kept: the branch has not moved.
  bool CommitPoints(std::vector<PointWork>& points, QString* why);

  // The branch moves from `from` (zero: unborn) to `to` and the work tree follows.
  bool MoveBranch(const git_oid& from, const git_oid& to, const QString& log, QString* why);

  // What the work tree's updates since the last call had to leave out or keep aside, each
  // said in a sentence; emptied by the call.
  QStringList TakeNotes();

  struct FileChange {
    QString name;
    git_oid blob{};  // zero: the file is removed
    git_filemode_t mode = GIT_FILEMODE_BLOB;
  };
  // A commit on `parent` (null: none) whose tree is the parent's with `changes` made. The
  // branch does not move.
  bool CommitChanges(const git_commit* parent, const QList<FileChange>& changes, const git_signature* author,
                     const git_signature* committer, const QString& message, git_oid* id, QString* why);

  // Loose objects are gathered into a pack now and then, so that the repository keeps only
  // what changed between points (deltas) and stays small.
  void PackWhenDue();

 private:
  // The repository already in folder_.
  bool OpenExisting();
  void FindBranch();

  QString folder_;
  git::Repository repo_;
  bool ownedByAnother_ = false;
  QByteArray branchRef_ = "refs/heads/main";
  WorkTreeReport workTree_;
};

}  // namespace history
