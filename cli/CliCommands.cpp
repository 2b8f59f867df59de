// parlix-cli: a run set up (settings, file, rows, checks before anything is sent) and
// handed to its command family (CliRun.h).
#include "cli/CliCommands.h"

#include <QFileInfo>
#include <functional>
#include <memory>
#include <unistd.h>

#include "cli/CliFleet.h"
#include "cli/CliHistory.h"
#include "cli/CliJson.h"
#include "cli/CliPorts.h"
#include "cli/CliRun.h"
#include "cli/CliServe.h"
#include "config/ConfigFile.h"
#include "i18n/Texts.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

using namespace cli;

int Transfer(const CliOptions& o, CliStream& out, CliStream& err, const CliCommandObserver& observer) {
  const config::Settings settings = config::ReadConfiguration();
  const int port = o.port ? o.port : settings.ComPort;
  const int lang = o.lang ? o.lang : settings.Sprache;

  ParamFile file;
  QString why;
  if (!LoadFile(o.file, &file, &why)) {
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
  // Write and write-all check their rows before the first frame, for the dialect the control
  // line names (the engine checks again for the dialect its first read finds); apply checks
  // the rows it will write once its compare has found them.
  if (o.command == CliOptions::WriteAll || o.command == CliOptions::WriteOne) {
    const int refused =
        RefuseUnwritable(*set, o.file, o.command == CliOptions::WriteOne ? QList<int>{row} : AllParamRows(*set),
                         WriteKind(LinkSession(), platform::DecodeCp850(file.control)), err);
    if (refused != ExitDone) return refused;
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
  CliTransfer link(*set, i18n::TextsFor(lang), port, o.device, isatty(fileno(err.file())) ? err.file() : nullptr, observer);
  link.SetFileName(QFileInfo(o.file).absoluteFilePath());
  RunSnapshots snapshots;
  snapshots.backupNext = o.backup;
  KeepSnapshots(link, file, snapshots, err);
  const auto history = KeepHistory(link, file, o.machine, o.verify, err);
  int status = ExitDone;
  if (command == TransferCommands::WriteMarked) {
    std::function<int()> beforeWrites;
    if (o.backup) beforeWrites = [&snapshots, &link, &err] { return BackupKept(snapshots, link.state(), err); };
    status = Apply(link, o.file, applyRows, control, beforeWrites, out, err);
  } else if (o.backup && (status = Backup(link, control, snapshots, out, err)) != ExitDone) {
    // No snapshot of the control: nothing is written.
  } else {
    const CliRunEnd end = link.Run(command, row, control);
    WarnOutsideLimits(link.state(), err);
    const qsizetype asked = row ? 1 : AllParamRows(*set).size();
    const bool writes = command == TransferCommands::WriteAll || command == TransferCommands::WriteOne;
    const QString written = writes ? WrittenSoFar(link.state(), asked) : QString();
    status = FailureOf(link, end, err, written, InFlight(link.state()));
    if (end.kind != CliRunEnd::Ended && command == TransferCommands::Compare) PrintStoppedCompare(link, out);
    if (end.kind == CliRunEnd::Ended && (status = NothingWritten(o, link, err)) != ExitDone) {
      // Nothing was written; the message says why.
    } else if (end.kind == CliRunEnd::Ended) {
      PrintOutcome(link, out);
      status = Finish(o, link, command, row, asked, written, file, control, out, err);
    }
  }
  WarnEarlyAnswers(link, err);
  status = CheckOutput(status, out, err);
  KeepRecords(link, status, err);
  return status;
}

int RunTextCommand(const CliOptions& o, CliStream& out, CliStream& err, const CliCommandObserver& observer) {
  switch (o.command) {
    case CliOptions::Help:
      WriteBytes(out, CliUsage().toUtf8());
      return CheckOutput(ExitDone, out, err);
    case CliOptions::Version:
      Print(out, QStringLiteral("parlix-cli 1.0 (Parlix PC Software, Version XP 1.0)"));
      return CheckOutput(ExitDone, out, err);
    case CliOptions::Check: return CheckOutput(Check(o, out, err), out, err);
    case CliOptions::Ports: return CheckOutput(ListPorts(o.json, out), out, err);
    case CliOptions::Fleet: return CheckOutput(RunFleet(o, out, err), out, err);
    case CliOptions::History: return CheckOutput(RunHistory(o, out, err), out, err);
    case CliOptions::Serve: return CheckOutput(RunServe(o, out, err), out, err);
    case CliOptions::None: return ExitUsage;
    default: return Transfer(o, out, err, observer);
  }
}

}  // namespace

int RunCliCommand(const CliOptions& o, FILE* outFile, FILE* errFile) {
  CliStream out(outFile), err(errFile);
  // A fleet run makes its own document, one object per machine.
  const bool transfer = o.command != CliOptions::Help && o.command != CliOptions::Version &&
                        o.command != CliOptions::Ports && o.command != CliOptions::History &&
                        o.command != CliOptions::Fleet && o.command != CliOptions::Serve;
  if (o.json && transfer) return RunAsJson(o, out, err, RunTextCommand);
  return RunTextCommand(o, out, err, {});
}
