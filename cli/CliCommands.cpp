#include "cli/CliCommands.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <unistd.h>

#include "cli/CliFleet.h"
#include "cli/CliJson.h"
#include "cli/CliPorts.h"
#include "cli/CliTransfer.h"
#include "cli/StopSignals.h"
#include "config/ConfigFile.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "link/ResultLines.h"
#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "link/ValueConversion.h"
#include "link/WireFrames.h"
#include "params/ParamFile.h"
#include "params/SetFiles.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace {

void Print(FILE* f, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
  fputc('\n', f);
}

// NUM as the file writes it; a heading, an unknown or a malformed number is no row.
int RowOfNumber(const ParameterSet& set, const QString& num, QString* why) {
  bool digits = !num.isEmpty() && num.size() <= 3;
  for (QChar c : num) digits = digits && c.isDigit();
  if (!digits) {
    *why = QStringLiteral("\"%1\" is no parameter number (up to three digits)").arg(num);
    return 0;
  }
  const QByteArray wanted = num.toLatin1();
  int row = 0;
  set.ForEachEntry([&](int i) {
    if (!row && !set.IsHeadingRow(i) && set.ParNum[i].trimmed() == wanted) row = i;
  });
  if (!row) *why = QStringLiteral("the file has no parameter %1").arg(num);
  return row;
}

QList<int> AllParamRows(const ParameterSet& set) {
  QList<int> rows;
  for (int r = set.FirstParamRow(); r != 0; r = set.NextParamRow(r)) rows << r;
  return rows;
}

int Check(const CliOptions& o, FILE* out, FILE* err) {
  ParamFile file;
  QString why;
  if (!LoadParamFile(o.file, &file, &why)) {
    Print(out, QStringLiteral("file:       %1").arg(o.file));
    Print(out, QStringLiteral("readable:   no"));
    Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  auto set = std::make_unique<ParameterSet>();
  set->TakeOver(file);
  const QString control = platform::DecodeCp850(file.control);
  Print(out, QStringLiteral("file:       %1").arg(o.file));
  Print(out, QStringLiteral("parameters: %1").arg(set->ParamRowCount()));
  Print(out, QStringLiteral("control:    %1").arg(control));
  Print(out, QStringLiteral("dialect:    %1").arg(KindForDesignation(control)));
  Print(out, QStringLiteral("readable:   yes"));
  const QStringList unwritable = UnwritableValues(*set, AllParamRows(*set));
  if (unwritable.isEmpty()) {
    Print(out, QStringLiteral("values:     every value can be written"));
    return ExitDone;
  }
  Print(out, QStringLiteral("values:     %1 cannot be written: %2")
                 .arg(unwritable.size())
                 .arg(unwritable.join(QStringLiteral(", "))));
  return ExitFileOrPort;
}

// The outcome lines of one command as the window shows them: the list, the heading of the
// result panel, the final status text where the command reached its end.
void PrintOutcome(CliTransfer& link, FILE* out) {
  const ConsoleView& view = link.view();
  for (const QString& line : view.lines()) Print(out, line);
  if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
  const CommandResult result = link.state().Result;
  if (result == CommandResult::Done || result == CommandResult::Identical || result == CommandResult::NotIdentical)
    Print(out, view.status());
}

bool Failed(const RowOutcome& o) {
  return o.kind == RowOutcome::Kind::Refused || o.kind == RowOutcome::Kind::Different;
}

// A value read is stored as the control sent it; one outside its row's limits is named, so
// that it is not first found when the set is written again.
void WarnOutsideLimits(const TransferEngineState& state, FILE* err) {
  for (const RowOutcome& o : state.Outcomes)
    if (!o.outsideLimits.isEmpty())
      Print(err, QStringLiteral("parlix-cli: warning: the control holds %1").arg(o.outsideLimits));
}

// 0 for a clean end, 1 for a refused row or a difference, 4 when the control stopped it.
int StatusOf(const TransferEngineState& state) {
  if (state.Result == CommandResult::StoppedByControl) return ExitStopped;
  if (state.Result == CommandResult::NotIdentical) return ExitDifferences;
  for (const RowOutcome& o : state.Outcomes)
    if (Failed(o)) return ExitDifferences;
  return ExitDone;
}

int CountOf(const TransferEngineState& state, RowOutcome::Kind kind) {
  return int(std::count_if(state.Outcomes.begin(), state.Outcomes.end(),
                           [kind](const RowOutcome& o) { return o.kind == kind; }));
}

// How far the write in `state` came before it was cut short: "3 of 6 parameters written".
QString WrittenSoFar(const TransferEngineState& state, qsizetype asked) {
  return QStringLiteral("%1 of %2 parameters written")
      .arg(CountOf(state, RowOutcome::Kind::Written))
      .arg(asked);
}

// A run that did not end well; `written` says how far a write came (WrittenSoFar).
int FailureOf(const CliTransfer& link, const CliRunEnd& end, FILE* err, const QString& written = {}) {
  switch (end.kind) {
    case CliRunEnd::Ended: return ExitDone;
    case CliRunEnd::NoAnswer:
      Print(err, link.texts().TxtNoAnswer);
      if (!written.isEmpty())
        Print(err, QStringLiteral("parlix-cli: %1 before the control stopped answering").arg(written));
      return ExitNoAnswer;
    case CliRunEnd::PortError:
      Print(err, QStringLiteral("parlix-cli: %1: %2").arg(link.PortLabel(), end.error));
      if (!written.isEmpty()) Print(err, QStringLiteral("parlix-cli: %1 before the port failed").arg(written));
      return ExitFileOrPort;
    case CliRunEnd::Interrupted:
      Print(err, QStringLiteral("parlix-cli: interrupted (%1); %2")
                     .arg(StopSignalName(end.signal), written.isEmpty() ? QStringLiteral("nothing stored")
                                                                    : written + QStringLiteral(" before the stop")));
      return ExitInterrupted;
  }
  return ExitFileOrPort;
}

// Reads row back and compares it with what was written, as the compare command does;
// ParWert keeps the written value.
int VerifyOne(CliTransfer& link, int row, const QString& control, const QString& written, FILE* out,
              FILE* err) {
  ParameterSet& set = link.set();
  const QByteArray value = set.ParWert[row];
  const CliRunEnd end = link.Run(TransferCommands::ReadOne, row, control);
  const QByteArray received = set.ParWert[row];
  set.ParWert[row] = value;
  if (end.kind != CliRunEnd::Ended) return FailureOf(link, end, err, written);
  PrintOutcome(link, out);
  if (const int status = StatusOf(link.state()); status != ExitDone) return status;
  if (!ValuesDiffer(value, FormatValueCell(received))) return ExitDone;
  Print(out, DifferenceLine(set.ParNum[row], value, FormatValueCell(received)));
  Print(out, link.texts().TxtCompareHeading);
  Print(out, link.texts().TxtNotIdentical);
  return ExitDifferences;
}

// OUT after a read of `asked` rows: stored when every one of them was read, or with
// --partial. False when storing failed.
bool StoreRead(const CliOptions& o, ParameterSet& set, const TransferEngineState& state, qsizetype asked,
               const ParamFile& file, FILE* err) {
  QList<int> read;
  for (const RowOutcome& outcome : state.Outcomes)
    if (outcome.kind == RowOutcome::Kind::Read && !read.contains(outcome.row)) read << outcome.row;
  if (read.size() < asked) {
    const QString count = QStringLiteral("%1 of %2 parameters read").arg(read.size()).arg(asked);
    if (!o.partial) {
      Print(err,
            QStringLiteral("parlix-cli: %1: nothing stored; only %2 (--partial stores them)").arg(o.out, count));
      return true;
    }
    Print(err, QStringLiteral("parlix-cli: %1: stored with %2; the others keep the values of %3")
                   .arg(o.out, count, o.file));
  }
  QString why;
  if (StoreParameterSet(set, o.out, file.control, file.memo, &why)) return true;
  Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.out, why));
  return false;
}

// The commands after the first, as far as they run, and the file stored; the exit status.
// `asked`: the rows the first command was to transfer; `written`: how far it wrote.
int Finish(const CliOptions& o, CliTransfer& link, TransferCommands command, int row, qsizetype asked,
           const QString& written, const ParamFile& file, const QString& control, FILE* out, FILE* err) {
  int status = StatusOf(link.state());
  if (!o.out.isEmpty() && !StoreRead(o, link.set(), link.state(), asked, file, err)) return ExitFileOrPort;
  if (o.verify && status == ExitDone) {
    if (command == TransferCommands::WriteAll) {
      const CliRunEnd check = link.Run(TransferCommands::Compare, 0, control);
      if (check.kind != CliRunEnd::Ended) return FailureOf(link, check, err, written);
      PrintOutcome(link, out);
      status = StatusOf(link.state());
    } else {
      status = VerifyOne(link, row, control, written, out, err);
    }
  }
  return status;
}

// Results that did not reach standard output (a full disk, a closed pipe) make the run a
// failure, not a silent success.
int CheckOutput(int status, FILE* out, FILE* err) {
  errno = 0;
  if (fflush(out) == 0 && !ferror(out)) return status;
  Print(err, QStringLiteral("parlix-cli: standard output: %1").arg(SystemReason(errno ? errno : EIO)));
  return ExitFileOrPort;
}

// Each command of this run into the service log, with the run's exit status; a log that
// cannot be written is said on standard error and changes nothing else.
void KeepRecords(CliTransfer& link, int status, FILE* err) {
  ServiceLog log;
  log.onFailure = [err](const QString& message) { Print(err, QStringLiteral("parlix-cli: %1").arg(message)); };
  for (ServiceRecord& record : link.TakeRecords()) {
    record.exitStatus = status;
    log.Keep(record);
  }
}

// Compare, then write the differing rows among `rows` (all when empty) and read them back.
// 0 when every chosen row matches in the end: read back as the PC holds it, no refusal of
// its own in the compare or the apply, and no stop of the whole transfer.
// beforeWrites, when given, may hold the writes back with an exit status other than ExitDone.
int Apply(CliTransfer& link, const QList<int>& rows, const QString& control,
          const std::function<int()>& beforeWrites, FILE* out, FILE* err) {
  const auto chosenRow = [&rows](int row) { return rows.isEmpty() || rows.contains(row); };
  QList<int> chosen;
  QList<int> chosenRows;
  qsizetype compareLines = 0;
  bool compared = false;
  QList<RowOutcome> outcomes;  // the compare's, then the apply's
  int heldBack = ExitDone;
  const CliRunEnd end = link.Run(TransferCommands::Compare, 0, control, [&](TransferEngine& engine) {
    PrintOutcome(link, out);
    compared = true;
    compareLines = link.view().lines().size();
    outcomes = engine.State().Outcomes;
    const QList<CompareDifference>& differences = engine.State().Differences;
    for (int i = 0; i < differences.size(); ++i)
      if (chosenRow(differences[i].row)) chosen << i, chosenRows << differences[i].row;
    if (chosen.isEmpty()) return false;
    if (beforeWrites) heldBack = beforeWrites();
    return heldBack == ExitDone && engine.WriteMarkedDifferences(chosen);
  });
  if (end.kind != CliRunEnd::Ended) {
    const bool writing = compared && !chosen.isEmpty();
    return FailureOf(link, end, err,
                     writing ? WrittenSoFar(link.state(), chosen.size()) : QStringLiteral("no parameter written"));
  }
  if (heldBack != ExitDone) return heldBack;
  const ConsoleView& view = link.view();
  if (!compared) {
    PrintOutcome(link, out);
    return ExitDifferences;
  }
  bool stopped = false;
  if (!chosen.isEmpty()) {
    // The apply's own lines, then what still differs of the chosen rows.
    for (qsizetype i = compareLines; i < view.lines().size(); ++i) Print(out, view.lines()[i]);
    for (int i : chosen)
      if (!view.settled().contains(i)) Print(out, view.lines()[view.differenceLines()[i]]);
    if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
    if (!view.status().isEmpty()) Print(out, view.status());
    outcomes += link.state().Outcomes;
    stopped = link.state().Result == CommandResult::StoppedByControl;
  }

  if (stopped) return ExitStopped;
  QList<int> matched;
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

// What became of the snapshot of the last command: each read-all and compare keeps one.
struct RunSnapshots {
  QString last;    // the one it left; empty for none
  QString failed;  // why it could not be stored
};

// A snapshot that cannot be stored is said on standard error and changes nothing else.
void KeepSnapshots(CliTransfer& link, const ParamFile& file, RunSnapshots& run, FILE* err) {
  link.onRecord = [&link, &file, &run, err](ServiceRecord& record) {
    QString reason;
    if (KeepSnapshotOf(record, link.state(), link.set(), file.control, file.memo, &reason)) {
      run = {record.snapshot, {}};
      return;
    }
    run = {{}, reason};
    Print(err, QStringLiteral("parlix-cli: %1").arg(SnapshotFailureText(reason)));
  };
}

// --backup: ExitDone when the read just ended left its snapshot; nothing may be written
// otherwise.
int BackupKept(const RunSnapshots& run, FILE* err) {
  if (!run.last.isEmpty()) {
    Print(err, QStringLiteral("parlix-cli: the control's values before writing: %1").arg(run.last));
    return ExitDone;
  }
  if (!run.failed.isEmpty()) {
    Print(err, QStringLiteral("parlix-cli: no snapshot of the control; nothing written"));
    return ExitFileOrPort;
  }
  Print(err, QStringLiteral("parlix-cli: the control did not give every value; nothing written"));
  return ExitDifferences;
}

// write-all --backup: one read of every row first, as a compare, which leaves the table as
// FILE has it.
int Backup(CliTransfer& link, const QString& control, const RunSnapshots& run, FILE* out, FILE* err) {
  const CliRunEnd end = link.Run(TransferCommands::Compare, 0, control);
  if (end.kind != CliRunEnd::Ended) return FailureOf(link, end, err);
  const int status = BackupKept(run, err);
  if (status == ExitDifferences) PrintOutcome(link, out);
  return status;
}

int Transfer(const CliOptions& o, FILE* out, FILE* err) {
  const config::Settings settings = config::ReadConfiguration();
  const int port = o.port ? o.port : settings.ComPort;
  const int lang = o.lang ? o.lang : settings.Sprache;

  ParamFile file;
  QString why;
  if (!LoadParamFile(o.file, &file, &why)) {
    Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  // The run's own set, as the window's document holds one.
  auto set = std::make_unique<ParameterSet>();
  set->TakeOver(file);
  int row = 0;
  if (o.command == CliOptions::ReadOne || o.command == CliOptions::WriteOne) {
    row = RowOfNumber(*set, o.num, &why);
    if (!row) {
      Print(err, QStringLiteral("parlix-cli: %1\n\n%2").arg(why, CliSynopsis()));
      return ExitUsage;
    }
  }
  QList<int> applyRows;
  for (const QString& num : o.nums) {
    const int r = RowOfNumber(*set, num, &why);
    if (!r) {
      Print(err, QStringLiteral("parlix-cli: %1\n\n%2").arg(why, CliSynopsis()));
      return ExitUsage;
    }
    applyRows << r;
  }
  // Nothing goes to the control that it would not hold as it stands: the window's check.
  if (o.command == CliOptions::WriteAll || o.command == CliOptions::WriteOne ||
      o.command == CliOptions::Apply) {
    const QStringList unwritable =
        UnwritableValues(*set, o.command == CliOptions::WriteOne ? QList<int>{row} : AllParamRows(*set));
    if (!unwritable.isEmpty()) {
      Print(err, QStringLiteral("parlix-cli: %1: nothing sent; these values cannot be written: %2")
                     .arg(o.file, unwritable.join(QStringLiteral(", "))));
      return ExitFileOrPort;
    }
  }
  // OUT is checked before the transfer, so a long read is not lost to an unwritable path.
  if (!o.out.isEmpty() && !CanStoreFile(o.out, &why)) {
    Print(err, QStringLiteral("parlix-cli: %1: %2; nothing read").arg(o.out, why));
    return ExitFileOrPort;
  }
  const QString control = platform::DecodeCp850(file.control);
  TransferCommands command = TransferCommands::None;
  switch (o.command) {
    case CliOptions::ReadAll: command = TransferCommands::ReadAll; break;
    case CliOptions::WriteAll: command = TransferCommands::WriteAll; break;
    case CliOptions::Compare: command = TransferCommands::Compare; break;
    case CliOptions::ReadOne: command = TransferCommands::ReadOne; break;
    case CliOptions::WriteOne: command = TransferCommands::WriteOne; break;
    case CliOptions::Apply: command = TransferCommands::WriteMarked; break;
    default: return ExitUsage;
  }

  // A link of its own, as at program start: dialect 0, not confirmed, nothing running.
  CliTransfer link(*set, i18n::TextsFor(lang), port, o.device, isatty(fileno(err)) ? err : nullptr);
  link.SetFileName(QFileInfo(o.file).absoluteFilePath());
  RunSnapshots snapshots;
  KeepSnapshots(link, file, snapshots, err);
  int status = ExitDone;
  if (command == TransferCommands::WriteMarked) {
    std::function<int()> beforeWrites;
    if (o.backup) beforeWrites = [&snapshots, err] { return BackupKept(snapshots, err); };
    status = Apply(link, applyRows, control, beforeWrites, out, err);
  } else if (o.backup && (status = Backup(link, control, snapshots, out, err)) != ExitDone) {
    // No snapshot of the control: nothing is written.
  } else {
    const CliRunEnd end = link.Run(command, row, control);
    WarnOutsideLimits(link.state(), err);
    const qsizetype asked = row ? 1 : AllParamRows(*set).size();
    const bool writes = command == TransferCommands::WriteAll || command == TransferCommands::WriteOne;
    const QString written = writes ? WrittenSoFar(link.state(), asked) : QString();
    status = FailureOf(link, end, err, written);
    if (end.kind == CliRunEnd::Ended) {
      PrintOutcome(link, out);
      status = Finish(o, link, command, row, asked, written, file, control, out, err);
    }
  }
  status = CheckOutput(status, out, err);
  KeepRecords(link, status, err);
  return status;
}

int RunTextCommand(const CliOptions& o, FILE* out, FILE* err) {
  switch (o.command) {
    case CliOptions::Help:
      fputs(CliUsage().toUtf8().constData(), out);
      return CheckOutput(ExitDone, out, err);
    case CliOptions::Version:
      Print(out, QStringLiteral("parlix-cli 1.0 (Parlix PC Software, Version XP 1.0)"));
      return CheckOutput(ExitDone, out, err);
    case CliOptions::Check: return CheckOutput(Check(o, out, err), out, err);
    case CliOptions::Ports: return CheckOutput(ListPorts(o.json, out), out, err);
    case CliOptions::Fleet: return CheckOutput(RunFleet(o, out, err), out, err);
    case CliOptions::None: return ExitUsage;
    default: return Transfer(o, out, err);
  }
}

}  // namespace

int RunCliCommand(const CliOptions& o, FILE* out, FILE* err) {
  // A fleet run makes its own document, one object per machine.
  const bool transfer = o.command != CliOptions::Help && o.command != CliOptions::Version &&
                        o.command != CliOptions::Ports && o.command != CliOptions::Fleet;
  if (o.json && transfer) return RunAsJson(o, out, err, RunTextCommand);
  return RunTextCommand(o, out, err);
}
