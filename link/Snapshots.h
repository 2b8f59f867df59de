#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

#include "link/LinkState.h"

class ParameterSet;
struct ServiceRecord;
struct TransferEngineState;

// Snapshots of the control: after every read-all and every compare, what the control held is
// kept as an ordinary parameter file in <root>/snapshots/, the open set with the control's
// values (its comments, memo and control line as the set has them). Opening one and writing
// it to the control puts those values back. The window and parlix-cli both keep them here.

// This many are kept; older ones are removed, oldest first.
constexpr int kSnapshotsKept = 200;

// A value the control gave for a row whose upper limit is `max`, as a kept file holds it: as a
// read stores it, except that a switch row given as 0 or 1 (as dialect 2 does) gets its
// switch text, which goes back to the control as the same value where 0 or 1 would be
// refused as outside the row's limits.
QByteArray SnapshotValueText(const QByteArray& max, const QByteArray& received);

// <data root>/snapshots, taken at each call.
QString SnapshotFolder();

// A command that asked for every row and ended: a read-all or a compare that walked to its
// end. One cut short leaves no snapshot: rows it did not reach would carry the PC's values
// (and so would refused rows: see RowsNotGiven).
bool SnapshotWanted(TransferCommands command, CommandResult result);

// The parameter rows of the set that `outcomes` holds no value of the control for (refused,
// not answered, not reached); empty when the control gave every one.
QList<int> RowsNotGiven(const ParameterSet& set, const QList<RowOutcome>& outcomes);

// The file: the set, each row the control gave a value for holding that value as a read
// stores it; the other rows (headings) as the set holds them.
QByteArray SnapshotBytes(const ParameterSet& set, const QList<RowOutcome>& outcomes,
                         const QByteArray& control, const std::vector<QByteArray>& memo);

// "2024-05-01_14-03-22.123_QM52_V1.0.par": date, time and the control line, so that names
// sort by age. The control line keeps letters, digits, "." and "-"; the rest become "_".
// A fleet run's machine follows the time, its name with "_" for what is not a letter, digit,
// ".", "-" or "_": "2024-05-01_14-03-22.123_press-02_QM52_V1.0.par".
// A backup (the control's values kept before a write) has "-backup" after the time:
// "2024-05-01_14-03-22.123-backup_press-02_QM52_V1.0.par".
QString SnapshotFileName(const QDateTime& when, const QByteArray& control, const QString& machine = {},
                         bool backup = false);

// Writes the snapshot into folder (SnapshotFolder() when empty) under a name nothing has
// yet (never over another file), then prunes (PruneSnapshots), never the one just made nor a
// path in `spare` (the files a run names, such as its backup); with `kept` below 0 it
// prunes nothing (the caller prunes later). True with *path; false with the system's
// reason. `when` (now when invalid) names it.
bool KeepSnapshot(const ParameterSet& set, const QList<RowOutcome>& outcomes, const QByteArray& control,
                  const std::vector<QByteArray>& memo, QString* path, QString* reason,
                  const QString& folder = {}, int kept = kSnapshotsKept, const QDateTime& when = {},
                  const QStringList& spare = {}, const QString& machine = {}, bool backup = false);

// Removes the oldest snapshots in folder beyond `kept`, never a path in `spare` nor the newest
// backup of each machine and control line (so a folder may keep more than `kept`).
void PruneSnapshots(const QString& folder, int kept, const QStringList& spare = {});

// The snapshots in folder, oldest first by the time the system gave each file, those with a
// time still to come (given before the clock was set back) first (files of other names are
// not counted).
QStringList SnapshotFiles(const QString& folder);

// For the command whose record is being closed: keeps its snapshot when one is wanted and
// the control gave every row, and names it in the record (with the record's machine in its
// name), or the rows the control did not give. False (with *reason) only when one was
// wanted and not written. *kept (when given) gets the file's path, or stays empty when none
// was made. The files in `spare` are never removed; without `prune` nothing is (several
// writers at once prune once they are all done). A record marked as a backup names its
// snapshot as one.
bool KeepSnapshotOf(ServiceRecord& record, const TransferEngineState& state, const ParameterSet& set,
                    const QByteArray& control, const std::vector<QByteArray>& memo, QString* reason,
                    QString* kept = nullptr, const QStringList& spare = {}, bool prune = true);

// The text reported when a snapshot cannot be written.
QString SnapshotFailureText(const QString& reason);
