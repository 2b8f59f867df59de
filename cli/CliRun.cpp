/*
 * Shared helpers for the CLI commands cover printing to a CliStream, loading a parameter file,
 * turning a parameter number into a row, and refusing values that cannot be written. They also map
 * a transfer's state and run end to an exit status with messages on err, check standard output at
 * the end, and hand the run's records to the service log. They read the CliTransfer's state, view,
 * texts and records after a command has run.
 */
#include "cli/CliRun.h"
#include "platform/Cp850.h"

#include <algorithm>
#include <cerrno>

#include "cli/StopSignals.h"
#include "link/ResultLines.h"
#include "link/ServiceLog.h"
#include "link/TransferStop.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"
#include "platform/FileStore.h"

namespace cli {

namespace {

// Refused, Different and Unconfirmed rows count as failures. StatusOf turns any one of them into
// ExitDifferences.
bool Failed(const RowOutcome& o) {
  return o.kind == RowOutcome::Kind::Refused || o.kind == RowOutcome::Kind::Different ||
         o.kind == RowOutcome::Kind::Unconfirmed;
}

int CountOf(const TransferEngineState& state, RowOutcome::Kind kind) {
  return int(std::count_if(state.Outcomes.begin(), state.Outcomes.end(),
                           [kind](const RowOutcome& o) { return o.kind == kind; }));
}

}  // namespace

void WriteBytes(CliStream& f, const QByteArray& bytes) { f.Write(bytes); }

// Text is written as UTF-8 with one newline appended.
void Print(CliStream& f, const QString& text) { WriteBytes(f, text.toUtf8() + '\n'); }

bool LoadFile(const QString& path, ParamFile* file, QString* why) {
  QByteArray bytes;
  if (!ReadWholeFile(path, &bytes, why, kMaxParamFileBytes)) return false;
  ParamFileError error;
  if (!ReadParamFile(bytes, file, &error)) {
    *why = error.describe();
    return false;
  }
  return true;
}

int RowOfNumber(const ParameterSet& set, const QString& num, QString* why) {
  // Only one to three digits are accepted: "7" and "042" pass, while "", "1234" and "4a" are
  // refused.
  bool digits = !num.isEmpty() && num.size() <= 3;
  for (QChar c : num) digits = digits && c.isDigit();
  if (!digits) {
    *why = QStringLiteral("\"%1\" is no parameter number (up to three digits)").arg(num);
    // Row 0 is the failure value; callers read the reason from *why.
    return 0;
  }
  const QByteArray wanted = num.toLatin1();
  int row = 0;
  set.ForEachEntry([&](int i) {
    // The number must equal the trimmed ParNum exactly, so "042" does not find "42". The first
    // matching non-heading row wins over any duplicate.
    if (!row && !set.IsHeadingRow(i) && set.ParNum[i].trimmed() == wanted) row = i;
  });
  if (!row) *why = QStringLiteral("the file has no parameter %1").arg(num);
  return row;
}

QStringList UnwritableValues(const ParameterSet& set, const QList<int>& rows, int kind) {
  QStringList problems;
  for (int r : rows)
    if (const QString problem = UnwritableValue(set, r, kind); !problem.isEmpty()) problems << problem;
  return problems;
}

// This returns ExitDone when every row can be written. Otherwise it names all the problems on one
// line and returns ExitFileOrPort before anything is sent.
int RefuseUnwritable(const ParameterSet& set, const QString& file, const QList<int>& rows, int kind, CliStream& err) {
  const QStringList unwritable = UnwritableValues(set, rows, kind);
  if (unwritable.isEmpty()) return ExitDone;
  Print(err, QStringLiteral("parlix-cli: %1: nothing sent; these values cannot be written: %2")
                 .arg(file, unwritable.join(QStringLiteral(", "))));
  return ExitFileOrPort;
}

QList<int> AllParamRows(const ParameterSet& set) {
  QList<int> rows;
  // The walk ends when NextParamRow returns 0.
  for (int r = set.FirstParamRow(); r != 0; r = set.NextParamRow(r)) rows << r;
  return rows;
}

void PrintOutcome(CliTransfer& link, CliStream& out) {
  const ConsoleView& view = link.view();
  for (const QString& line : view.lines()) Print(out, line);
  if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
  const CommandResult result = link.state().Result;
  // The status line is printed only for Done, Identical and NotIdentical.
  if (result == CommandResult::Done || result == CommandResult::Identical || result == CommandResult::NotIdentical)
    Print(out, view.status());
}

void PrintStoppedCompare(CliTransfer& link, CliStream& out) {
  const TransferEngineState& state = link.state();
  QStringList lines;
  for (const RowOutcome& o : state.Outcomes)
    if (o.kind == RowOutcome::Kind::Different && !o.line.isEmpty()) lines << o.line;
  // A stopped compare with no difference lines prints nothing at all.
  if (lines.isEmpty()) return;
  for (const QString& line : lines) Print(out, line);
  Print(out, link.texts().TxtCompareHeading);
  const StopCount count = CountAtStop(link.set(), state, TransferCommands::Compare);
  // The difference count is the number of printed lines. For example, three lines give "... 3
  // differences found so far".
  Print(out, QStringLiteral("compare stopped: %1 of %2 parameters compared, %3 differences found so far")
                 .arg(count.done)
                 .arg(count.total)
                 .arg(lines.size()));
}

void WarnOutsideLimits(const TransferEngineState& state, CliStream& err) {
  for (const RowOutcome& o : state.Outcomes)
    if (!o.outsideLimits.isEmpty())
      Print(err, QStringLiteral("parlix-cli: warning: the control holds %1").arg(o.outsideLimits));
}

// The order sets precedence: a stop by the control gives ExitStopped even when rows failed, then
// NotIdentical, then any failed row.
int StatusOf(const TransferEngineState& state) {
  if (state.Result == CommandResult::StoppedByControl) return ExitStopped;
  if (state.Result == CommandResult::NotIdentical) return ExitDifferences;
  for (const RowOutcome& o : state.Outcomes)
    if (Failed(o)) return ExitDifferences;
  return ExitDone;
}

QString WrittenSoFar(const TransferEngineState& state, qsizetype asked) {
  // This counts Written outcomes rather than distinct rows. For example, 5 of them with 12 asked
  // gives "5 of 12 parameters written".
  return QStringLiteral("%1 of %2 parameters written")
      .arg(CountOf(state, RowOutcome::Kind::Written))
      .arg(asked);
}

QString InFlight(const TransferEngineState& state) {
  // Only the first in-flight outcome is named, with its number decoded from CP850 and trimmed. The
  // leading "; " lets callers append the result to a written-so-far message; it is empty when
  // nothing is in flight.
  for (const RowOutcome& o : state.Outcomes)
    if (o.inFlight)
      return QStringLiteral("; parameter %1 may have reached the control").arg(platform::DecodeCp850(o.num).trimmed());
  return {};
}

int NothingWritten(const CliOptions& o, CliTransfer& link, CliStream& err) {
  const CommandResult result = link.state().Result;
  if (result == CommandResult::NotWritable) {
    Print(err, QStringLiteral("parlix-cli: %1: nothing written; these values cannot be written in dialect %2: %3")
                   .arg(o.file)
                   .arg(link.Dialect())
                   .arg(link.view().unwritable().join(QStringLiteral(", "))));
    return ExitFileOrPort;
  }
  // Any other result goes to WrongDialect, whose ExitDone means there is nothing to report.
  const bool writes = o.command == CliOptions::WriteAll || o.command == CliOptions::WriteOne;
  return WrongDialect(link, o.file, writes, err);
}

int WrongDialect(CliTransfer& link, const QString& file, bool writes, CliStream& err) {
  if (link.state().Result != CommandResult::WrongDialect) return ExitDone;
  Print(err, QStringLiteral("parlix-cli: %1: %2").arg(file, WrongDialectReason(link.state().DialectUndecided, writes)));
  return ExitFileOrPort;
}

void WarnEarlyAnswers(const CliTransfer& link, CliStream& err) {
  // No warning is printed when every answer was taken.
  if (link.EarlyAnswers() == 0) return;
  Print(err, QStringLiteral("parlix-cli: warning: %1 answers came sooner than a 9600 Bd line allows after their "
                            "request and were not taken; a control that answers that early gets its requests "
                            "again, or seems not to answer")
                 .arg(link.EarlyAnswers()));
}

int FailureOf(const CliTransfer& link, const CliRunEnd& end, CliStream& err, const QString& written,
              const QString& inFlight) {
  // Without written, the NoAnswer and PortError cases print no progress line, and Interrupted says
  // "nothing stored".
  switch (end.kind) {
    case CliRunEnd::Ended: return ExitDone;
    case CliRunEnd::NoAnswer:
      Print(err, link.texts().TxtNoAnswer);
      if (!written.isEmpty())
        Print(err, QStringLiteral("parlix-cli: %1 before the control stopped answering%2").arg(written, inFlight));
      return ExitNoAnswer;
    case CliRunEnd::PortError:
      Print(err, QStringLiteral("parlix-cli: %1: %2").arg(link.PortLabel(), end.error));
      if (!written.isEmpty())
        Print(err, QStringLiteral("parlix-cli: %1 before the port failed%2").arg(written, inFlight));
      return ExitFileOrPort;
    case CliRunEnd::Interrupted:
      Print(err, QStringLiteral("parlix-cli: interrupted (%1); %2%3")
                     .arg(StopSignalName(end.signal),
                          written.isEmpty() ? QStringLiteral("nothing stored") : written + QStringLiteral(" before the stop"),
                          inFlight));
      return ExitInterrupted;
  }
  return ExitFileOrPort;
}

int CheckOutput(int status, CliStream& out, CliStream& err) {
  // errno is cleared so a stale value is not reported. The reason falls back from errno to the
  // stream's first error to EIO.
  errno = 0;
  if (fflush(out.file()) == 0 && !ferror(out.file())) return status;
  const int error = errno ? errno : out.FirstError() ? out.FirstError() : EIO;
  Print(err, QStringLiteral("parlix-cli: standard output: %1").arg(SystemReason(error)));
  return ExitFileOrPort;
}

void KeepRecords(CliTransfer& link, int status, CliStream& err) {
  ServiceLog log;
  log.onFailure = [&err](const QString& message) { Print(err, QStringLiteral("parlix-cli: %1").arg(message)); };
  // Each record is stamped with the final exit status before it is kept. A log failure is only
  // printed on err and does not change the status.
  for (ServiceRecord& record : link.TakeRecords()) {
    record.exitStatus = status;
    log.Keep(record);
  }
}

}  // namespace cli
