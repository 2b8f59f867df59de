#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "history/HistoryPoint.h"
#include "history/HistoryRepository.h"

// Approved sets: approved/NAME.par beside the machines' files, one commit per approval,
// shared through push and pull like every point; a machine's drift is what its last point
// holds against that set. Nothing here touches a control.
namespace history {

// "approved/NAME.par".
QString ApprovedPathOf(const QString& machine);

// The folder in the repository's tree that holds the approved sets.
extern const char kApprovedFolder[];

// The machine's approved set at the head; false when it has none, or with *damage (the
// repository's DamageText) when it has one that cannot be read.
bool ApprovedSet(const Repository& repo, const QString& machine, QByteArray* bytes, QString* damage = nullptr);

struct Approval {
  QString machine;
  QByteArray bytes;  // the file as given, byte for byte
};

// One commit that records each approval (author: the user's git identity at `when`; the
// message's body: `message`). *id gets the commit. False with *why; nothing is changed then.
bool Approve(Repository& repo, const QList<Approval>& approvals, const QString& message, const QDateTime& when,
             QString* id, QString* why);

// The change `point` made to the approved sets against its first parent, made on the
// approved sets of `onto` (a pull puts this copy's commits on the remote's): *tree gets the
// approved folder to commit there, zero when it is left empty. Approvals the other side made
// in the meantime stay.
bool ReplayApproved(git_repository* repo, const git_commit* point, const git_commit* onto, git_oid* tree, QString* why);

enum class DriftState { Identical, Drifted, NoApproved, Unreadable };

struct MachineDrift {
  QString machine;
  DriftState state = DriftState::NoApproved;
  // before: the approved value, after: the machine's; in the order of the machine's file.
  QList<RowDifference> rows;
  QString why;  // Unreadable: which file is no parameter file, or the damage
};

// The drift of a last point (bytes) against an approved set (nullptr: none); Unreadable
// with `damage` when the approved set could not be read.
MachineDrift DriftOf(const QString& machine, const QByteArray& last, const QByteArray* approved,
                     const QString& damage = {});

// Each machine's drift, by name; machines empty: every machine of the history. False with
// *why when the history cannot be read or a machine named is not in it.
bool ListDrift(const Repository& repo, const QStringList& machines, QList<MachineDrift>* drift, QString* why);

}  // namespace history
