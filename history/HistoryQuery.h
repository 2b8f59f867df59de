#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "history/HistoryPoint.h"
#include "history/HistoryRepository.h"

// Reading the history: the machines, a machine's points, the differences between two points,
// one parameter's values over time. parlix-cli history and the window's dialog show these.
namespace history {

struct Point {
  QString id;       // the commit, in full
  QString shortId;  // abbreviated as git shows it
  QDateTime when;   // the author's time: when the command ended
  QString who;
  // Our points: the command word ("read-all", "write-marked", "pull"); another client's
  // commit: its subject line.
  QString command;
  int rowsChanged = -1;  // -1: not known
  bool removed = false;  // the commit removed the machine's file
  QString fileId;        // the machine's file there (a blob id); empty when removed
};

struct MachineSummary {
  QString name;
  Point last;
};

// The point that `commit` is of a machine whose file went from blob `before` to `after`
// (zero: no file).
Point PointOf(git_repository* repo, const git_commit* commit, const git_oid& before, const git_oid& after);

// The machines at the head, by name, each with its last point.
bool ListMachines(const Repository& repo, QList<MachineSummary>* machines, QString* why);

// The machine's points, newest first: every commit that changed its file, and every point
// of ours that names it (one replayed without a change included). False with *why for a
// machine the history does not know. limit: at most this many (the newest); 0: all.
bool ListPoints(const Repository& repo, const QString& machine, QList<Point>* points, QString* why, int limit = 0);

// The machine's file at commit `rev` (full or abbreviated id).
bool PointFile(const Repository& repo, const QString& machine, const QString& rev, QByteArray* bytes,
               QString* why);

struct PointDiff {
  Point from;
  Point to;
  QList<RowDifference> rows;
};

// The rows that differ from point `from` to point `to`. Both empty: the last two points;
// `to` empty: from `from` to the last point.
bool DiffPoints(const Repository& repo, const QString& machine, const QString& from, const QString& to,
                PointDiff* diff, QString* why);

struct ParameterValue {
  Point point;
  QByteArray value;      // as the file holds it
  bool present = false;  // the point's file has the parameter
};

struct ParameterHistory {
  QByteArray num;
  QByteArray min;  // the limits as the last point has them
  QByteArray max;
  QList<ParameterValue> values;  // one per point, oldest first
};

// Parameter `num` of the machine at each of its points.
bool ParameterOverTime(const Repository& repo, const QString& machine, const QByteArray& num,
                       ParameterHistory* history, QString* why);

// The points of `values` where the value differs from the point before (the first always).
QList<ParameterValue> ValueChanges(const QList<ParameterValue>& values);

}  // namespace history
