#pragma once
// What the commands of one parlix-cli run share, and the command families, each in a file
// of its own: the check of a file (CliCheck.cpp), reading and writing with --verify and
// OUT (CliReadWrite.cpp), applying a compare and the snapshots of --backup (CliApply.cpp).
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

#include "cli/CliArguments.h"
#include "cli/CliStream.h"
#include "cli/CliTransfer.h"
#include "params/ParamFile.h"

class ParameterSet;

namespace cli {

// Every write to standard output and error goes through these two, so that a failing
// stream's reason is kept for the end of the run.
void WriteBytes(CliStream& f, const QByteArray& bytes);
void Print(CliStream& f, const QString& text);

// The parameter file as the program opens it; false with the reason in *why.
bool LoadFile(const QString& path, ParamFile* file, QString* why);
// NUM as the file writes it; a heading, an unknown or a malformed number is no row.
int RowOfNumber(const ParameterSet& set, const QString& num, QString* why);
// The rows whose values the control would not hold as they stand in dialect `kind`
// (WriteKind), named. A write on an unconfirmed link checks again for the dialect its first
// read finds.
QStringList UnwritableValues(const ParameterSet& set, const QList<int>& rows, int kind);
// Nothing goes to the control that it would not hold as it stands, the window's check:
// ExitDone, or the rows named on standard error and ExitFileOrPort.
int RefuseUnwritable(const ParameterSet& set, const QString& file, const QList<int>& rows, int kind, CliStream& err);
QList<int> AllParamRows(const ParameterSet& set);

// The outcome lines of one command as the window shows them: the list, the heading of the
// result panel, the final status text where the command reached its end.
void PrintOutcome(CliTransfer& link, CliStream& out);
// A compare cut short (a signal, no answer, a port error): the differences it found so far,
// the heading, and a line that says it stopped and how far it came.
void PrintStoppedCompare(CliTransfer& link, CliStream& out);
// A value read is stored as the control sent it; one outside its row's limits is named.
void WarnOutsideLimits(const TransferEngineState& state, CliStream& err);
// 0 for a clean end, 1 for a refused row or a difference, 4 when the control stopped it.
int StatusOf(const TransferEngineState& state);
// How far the write in `state` came before it was cut short: "3 of 6 parameters written".
QString WrittenSoFar(const TransferEngineState& state, qsizetype asked);
// The row whose write frame went out unanswered when the run was cut short: the control
// may have taken it. "; parameter 105 may have reached the control", or empty.
QString InFlight(const TransferEngineState& state);
// A write that found the dialect and wrote nothing: why, on standard error; 0 when it did not.
int NothingWritten(const CliOptions& o, CliTransfer& link, CliStream& err);
// A run that did not end well; `written` says how far a write came (WrittenSoFar),
// `inFlight` which row may have reached the control (InFlight).
int FailureOf(const CliTransfer& link, const CliRunEnd& end, CliStream& err, const QString& written = {},
              const QString& inFlight = {});
// Results that did not reach standard output make the run a failure, not a silent success.
int CheckOutput(int status, CliStream& out, CliStream& err);
// Each command of this run into the service log, with the run's exit status.
void KeepRecords(CliTransfer& link, int status, CliStream& err);

// ExitFileOrPort, said on `err`, when the last command ended because the control's replies
// do not fit the dialect that FILE's control line names (`writes`: nothing was written, else
// nothing stored); else ExitDone.
int WrongDialect(CliTransfer& link, const QString& file, bool writes, CliStream& err);
// Once a run: the control answered sooner than a 9600 Bd line allows.
void WarnEarlyAnswers(const CliTransfer& link, CliStream& err);

// check FILE: whether the file reads and every value can be written.
int Check(const CliOptions& o, CliStream& out, CliStream& err);

// After the first command of read-all, write-all, compare, read or write has ended well:
// OUT stored, --verify run; the exit status. `asked`: the rows the first command was to
// transfer; `written`: how far it wrote.
int Finish(const CliOptions& o, CliTransfer& link, TransferCommands command, int row, qsizetype asked,
           const QString& written, const ParamFile& file, const QString& control, CliStream& out, CliStream& err);

// What became of the snapshot of the last command: each read-all and compare keeps one.
struct RunSnapshots {
  QString last;    // the one it left; empty for none
  QString failed;  // why it could not be stored
  QStringList made;  // all the run made: none of them is pruned while it runs
  bool backupNext = false;  // --backup: the run's first command keeps the control's values before writing
};
// Each read-all and compare of the run keeps its snapshot; one that cannot be stored is said
// on standard error.
void KeepSnapshots(CliTransfer& link, const ParamFile& file, RunSnapshots& run, CliStream& err);
// --backup: ExitDone when the read just ended left its snapshot; nothing may be written
// otherwise.
// `read` is that read's state: a refused row is named.
int BackupKept(const RunSnapshots& run, const TransferEngineState& read, CliStream& err);
// write-all --backup: one read of every row first, as a compare, which leaves the set as
// FILE has it.
int Backup(CliTransfer& link, const QString& control, const RunSnapshots& run, CliStream& out, CliStream& err);
// apply: compare, then write the differing rows among `rows` (all when empty) and read them
// back; only the rows it writes are checked (RefuseUnwritable, in the dialect the compare
// found). beforeWrites, when given, may hold the writes back with an exit status.
int Apply(CliTransfer& link, const QString& file, const QList<int>& rows, const QString& control,
          const std::function<int()>& beforeWrites, CliStream& out, CliStream& err);

}  // namespace cli
