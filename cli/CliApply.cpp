// parlix-cli apply, and the snapshots of the control that --backup relies on.
#include "cli/CliRun.h"
#include "link/ResultLines.h"
#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "platform/Cp850.h"
#include "link/ValueConversion.h"

#include <utility>

namespace cli {

// Runs a compare whose callback writes the chosen differences while the link is still open, then
// derives the exit status from the compare's and the apply's row outcomes. An empty rows list
// chooses every differing row. ExitDone comes back only when no outcome stopped the transfer, no
// chosen row was refused, and every chosen row has a Same outcome.
int Apply(CliTransfer& link, const QString& file, const QList<int>& rows, const QString& control,
          const std::function<int()>& beforeWrites, CliStream& out, CliStream& err) {
  const auto chosenRow = [&rows](int row) { return rows.isEmpty() || rows.contains(row); };
  // chosen holds indexes into the differences list, which WriteMarkedDifferences takes; chosenRows
  // holds the parameter rows of those same differences, in the same order.
  QList<int> chosen;
  QList<int> chosenRows;
  bool compared = false;
  QList<RowOutcome> outcomes;  // the compare's, then the apply's
  // Any value other than ExitDone, whether from beforeWrites or RefuseUnwritable, keeps every
  // write from starting and becomes Apply's own result.
  int heldBack = ExitDone;
  const CliRunEnd end = link.Run(TransferCommands::Compare, 0, control, [&](TransferEngine& engine) {
    PrintOutcome(link, out);
    compared = true;
    // Copied here because the state's outcomes later hold the apply's; both lists are joined
    // further down.
    outcomes = engine.State().Outcomes;
    // The control stopped the compare (programming mode, seam not finished), or it answers
    // in a dialect the control line rules out: nothing is written.
    if (engine.State().Result == CommandResult::StoppedByControl) return false;
    if (engine.State().Result == CommandResult::WrongDialect) return false;
    const QList<CompareDifference>& differences = engine.State().Differences;
    for (int i = 0; i < differences.size(); ++i)
      if (chosenRow(differences[i].row)) chosen << i, chosenRows << differences[i].row;
    // When nothing differs among the chosen rows, nothing is written; the final checks then give
    // ExitDone unless an outcome refused a chosen row or stopped.
    if (chosen.isEmpty()) return false;
    // The hook runs only when there is something to write.
    if (beforeWrites) heldBack = beforeWrites();
    if (heldBack == ExitDone)
      heldBack = RefuseUnwritable(link.set(), file, chosenRows, WriteKind(engine.Link(), control), err);
    return heldBack == ExitDone && engine.WriteMarkedDifferences(chosen);
  });
  if (end.kind != CliRunEnd::Ended) {
    // The failure text reports rows written so far only when writes could have begun, that is,
    // after a compare that chose at least one row.
    const bool writing = compared && !chosen.isEmpty();
    return FailureOf(link, end, err,
                     writing ? WrittenSoFar(link.state(), chosen.size()) : QStringLiteral("no parameter written"),
                     InFlight(link.state()));
  }
  if (heldBack != ExitDone) return heldBack;
  // The dialect is checked again here because the callback only returned false on WrongDialect and
  // did not report it.
  if (const int status = WrongDialect(link, file, true, err); status != ExitDone) return status;
  // The run ended without the callback ever running, so there is no compare to act on.
  if (!compared) {
    PrintOutcome(link, out);
    return ExitDifferences;
  }
  if (!chosen.isEmpty()) {
    // The apply's own refusals, then what still differs of the chosen rows.
    const TransferEngineState& state = link.state();
    for (const RowOutcome& o : state.Outcomes)
      if (o.kind == RowOutcome::Kind::Refused) Print(out, AllErrorLineOf(link.texts(), o, link.Dialect()));
    for (int i : chosen)
      if (!link.differences()[i].settled) Print(out, link.differences()[i].line);
    const ConsoleView& view = link.view();
    if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
    if (!view.status().isEmpty()) Print(out, view.status());
    // Appending the apply's outcomes lets the loop below weigh a Same read back after the write.
    outcomes += state.Outcomes;
  }

  // A stop by the control is an outcome of its own (the refusal that stopped).
  QList<int> matched;
  // The first outcome, in order, that either stops the transfer or refuses a chosen row decides
  // the status. A refusal of an unchosen row is ignored.
  for (const RowOutcome& o : outcomes) {
    if (o.stopsTransfer) return ExitStopped;
    if (o.kind == RowOutcome::Kind::Refused && chosenRow(o.row)) return ExitDifferences;
    if (o.kind == RowOutcome::Kind::Same) matched << o.row;
  }
  // Each chosen difference must have been read back as the PC holds it.
  for (int row : chosenRows)
    if (!matched.contains(row)) return ExitDifferences;
  return ExitDone;
}

void KeepSnapshots(CliTransfer& link, const ParamFile& file, RunSnapshots& run, CliStream& err) {
  link.onRecord = [&link, &file, &run, &err](ServiceRecord& record) {
    QString reason, kept;
    // std::exchange clears the flag so that only the one record following a backup request is
    // marked as a backup.
    record.backup = std::exchange(run.backupNext, false);
    if (KeepSnapshotOf(record, link.state(), link.set(), file.control, file.memo, &reason, &kept, run.made)) {
      run.last = kept;
      run.failed.clear();
      // A successful keep can leave kept empty; run.last is then empty too, and BackupKept reports
      // that no snapshot exists.
      if (!kept.isEmpty()) run.made << kept;
      return;
    }
    run.last.clear();
    run.failed = reason;
    Print(err, QStringLiteral("parlix-cli: %1").arg(SnapshotFailureText(reason)));
  };
}

int BackupKept(const RunSnapshots& run, const TransferEngineState& read, CliStream& err) {
  // A stored snapshot outranks a failed one, since each record resets both fields.
  if (!run.last.isEmpty()) {
    Print(err, QStringLiteral("parlix-cli: the control's values before writing: %1").arg(run.last));
    return ExitDone;
  }
  if (!run.failed.isEmpty()) {
    Print(err, QStringLiteral("parlix-cli: no snapshot of the control; nothing written"));
    return ExitFileOrPort;
  }
  QStringList refused;
  // Rows the control refused during the read explain why no snapshot was made. Their numbers are
  // CP850 bytes, so they are decoded and trimmed before being listed.
  for (const RowOutcome& o : read.Outcomes)
    if (o.kind == RowOutcome::Kind::Refused) refused << platform::DecodeCp850(o.num).trimmed();
  Print(err, refused.isEmpty()
                 ? QStringLiteral("parlix-cli: the control did not give every value; no snapshot, nothing written")
                 : QStringLiteral("parlix-cli: the control refused parameter %1 of the read before writing; no "
                                  "snapshot, nothing written")
                       .arg(refused.join(QStringLiteral(", "))));
  return ExitFileOrPort;
}

int Backup(CliTransfer& link, const QString& control, const RunSnapshots& run, CliStream& out, CliStream& err) {
  // This compare runs with no callback, so nothing is written. KeepSnapshots' record hook, if
  // installed, is what fills run.
  const CliRunEnd end = link.Run(TransferCommands::Compare, 0, control);
  if (end.kind != CliRunEnd::Ended) return FailureOf(link, end, err);
  const int status = BackupKept(run, link.state(), err);
  // The outcome is printed only when no backup was kept, so the reason can be seen.
  if (status != ExitDone) PrintOutcome(link, out);
  return status;
}

}  // namespace cli
