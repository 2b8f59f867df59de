#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "link/LinkState.h"
#include "params/ParamFile.h"

// A point in a machine's history: the machine's parameter file after one transfer command,
// and the commit message that says what the command was. Pure: no repository here.
namespace history {

// What one transfer command did to a machine, made by the caller from the engine's record
// and outcomes (State().Outcomes), never from what a window or the console showed.
struct CommandFacts {
  QString machine;
  TransferCommands command = TransferCommands::None;
  int comPort = 0;
  QString device;  // what the port stood for
  int dialect = 0;  // the dialect the command ended in
  CommandResult result = CommandResult::None;
  QString error;  // the port's text for a port error
  QList<RowOutcome> outcomes;
  QDateTime when;  // the command's end
};

// Read-all, compare, write-all and apply (write-marked) leave a point; the others do not.
bool LeavesPoint(TransferCommands command);

// Some row was read, compared, read back or written: there may be something to keep.
bool GaveAnyValue(const QList<RowOutcome>& outcomes);

struct PointDraft {
  QByteArray bytes;     // the machine's file after the command
  int rowsChanged = 0;  // parameters whose value differs from the previous point (or are new)
  // The command gave at least one value, and a value or the control line differs from the
  // previous point: only then is there something to commit.
  bool worthKeeping = false;
  // The machine has no point yet and the command did not give or take every row: no first
  // point is made of it, as it would hold values the machine never had.
  bool unfinishedFirst = false;
  QString message;
};

// The machine's file after the command: the set's rows, comments, memo and control line;
// each row the control gave (read, compared, read back) or took (written) with that value;
// every other row with the previous point's value. previous: the machine's last point,
// nullptr when it has none yet (then only a command that gave or took every row makes one).
PointDraft DraftPoint(const ParamFile& set, const CommandFacts& facts, const QByteArray* previous);

// "M1 has no point yet ...": said once when a first point is not made (unfinishedFirst).
QString UnfinishedFirstText(const QString& machine, TransferCommands command);

// What the message of one of our points says; rowsChanged is -1 for another message.
struct PointMessage {
  QString machine;
  QString command;
  int rowsChanged = -1;
};
PointMessage ParsePointMessage(const QString& message);

// The same message with another count of changed rows (a point replayed onto another).
QString WithRowsChanged(const QString& message, int rows);

// One parameter whose value differs between two files. A parameter found in one file only
// has an empty value in the other and `missing` set there.
struct RowDifference {
  QByteArray num;
  QByteArray before;
  QByteArray after;
  bool missingBefore = false;
  bool missingAfter = false;
};

// The parameters (headings aside) whose values differ, in the order of `after`, then those
// that `before` alone has. Values are the same when SameValueText says so.
QList<RowDifference> DifferingRows(const ParamFile& before, const ParamFile& after);

// The file of bytes, or false when it is no parameter file.
bool ParsePoint(const QByteArray& bytes, ParamFile* file);

}  // namespace history
