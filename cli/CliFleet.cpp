#include "cli/CliFleet.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "cli/CliArguments.h"
#include "cli/CliRun.h"
#include "cli/StopSignals.h"
#include "config/ConfigFile.h"
#include "fleet/FleetRun.h"
#include "fleet/FleetSummary.h"
#include "fleet/MachinesFile.h"
#include "history/HistoryRepository.h"
#include "history/PointQueue.h"
#include "i18n/Texts.h"
#include "link/ValueConversion.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

TransferCommands CommandOf(CliOptions::Command command) {
  switch (command) {
    case CliOptions::ReadAll: return TransferCommands::ReadAll;
    case CliOptions::WriteAll: return TransferCommands::WriteAll;
    default: return TransferCommands::Compare;
  }
}

// OUTDIR made when missing, and every OUTDIR/NAME.par one that can be stored, before
// anything is read: a long read is not lost to a folder that cannot be written.
bool OutDirReady(const QString& outDir, const QList<MachineEntry>& machines, QString* why) {
  if (!QDir().mkpath(outDir)) {
    *why = QStringLiteral("%1: the folder cannot be made; nothing read").arg(outDir);
    return false;
  }
  for (const MachineEntry& m : machines) {
    const QString path = outDir + QLatin1Char('/') + m.name + QStringLiteral(".par");
    QString reason;
    if (!CanStoreFile(path, &reason)) {
      *why = QStringLiteral("%1: %2; nothing read").arg(path, reason);
      return false;
    }
  }
  return true;
}

// Each machine at work holds a few descriptors (its line, the wake-ups of its threads) and
// the run a few more (log, history, output): the soft limit goes up to the hard one when
// the run needs it. False when even that is too small for `machines` at once.
constexpr rlim_t kDescriptorsPerMachine = 6;
constexpr rlim_t kDescriptorsOfTheRun = 64;
bool RoomForDescriptors(int machines, rlim_t* limit) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return true;
  const rlim_t needed = kDescriptorsOfTheRun + kDescriptorsPerMachine * rlim_t(machines);
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < needed) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max == RLIM_INFINITY ? needed : std::min(r.rlim_max, needed);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  *limit = r.rlim_cur;
  return r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= needed;
}

// The terminal's lines and columns, when standard error is one.
bool TerminalSize(FILE* err, int* rows, int* columns) {
  const int fd = fileno(err);
  if (!isatty(fd)) return false;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *rows = size.ws_row;
    *columns = size.ws_col;
  }
  return true;
}

// Once, at the end of a run whose points went into the queue: a moment for the program that
// holds the history (another run's commit takes milliseconds), then what still waits is said.
void SayWaitingPoints(const QString& folder, FILE* err) {
  history::Repository repo;
  QString why;
  if (repo.Open(folder, false, &why)) history::CommitQueueNow(repo, 1000);
  if (!history::QueueIsEmpty(folder))
    cli::Print(err, QStringLiteral("parlix-cli: %1").arg(history::QueuedText(folder, QStringLiteral("another program held it"))));
}

}  // namespace

int RunFleet(const CliOptions& o, FILE* out, FILE* err) {
  const i18n::Texts& texts = i18n::TextsFor(o.lang ? o.lang : config::ReadConfiguration().Sprache);
  QList<MachineEntry> machines;
  QString why;
  if (!ReadMachinesFile(o.machines, &machines, &why)) {
    cli::Print(err, QStringLiteral("parlix-cli: %1").arg(why));
    return ExitFileOrPort;
  }
  if (!o.only.isEmpty() && !PickMachines(o.only, &machines, &why)) {
    cli::Print(err, QStringLiteral("parlix-cli: %1\n\n%2").arg(why, CliSynopsis()));
    return ExitUsage;
  }
  FleetJob job;
  job.command = CommandOf(o.fleetCommand);
  job.verify = o.verify;
  job.backup = o.backup;
  job.fileName = QFileInfo(o.file).absoluteFilePath();
  job.texts = &texts;
  job.keepRows = o.json;
  if (!cli::LoadFile(o.file, &job.file, &why)) {
    cli::Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  // Nothing goes to any control that it would not hold as it stands.
  if (job.command == TransferCommands::WriteAll) {
    auto set = std::make_unique<ParameterSet>();
    set->TakeOver(job.file);
    const int kind = WriteKind(LinkSession(), platform::DecodeCp850(job.file.control));
    const QStringList unwritable = cli::UnwritableValues(*set, cli::AllParamRows(*set), kind);
    if (!unwritable.isEmpty()) {
      cli::Print(err, QStringLiteral("parlix-cli: %1: nothing sent to any machine; these values cannot be written: %2")
                   .arg(o.file, unwritable.join(QStringLiteral(", "))));
      return ExitFileOrPort;
    }
  }
  if (job.command == TransferCommands::ReadAll) {
    job.outDir = QFileInfo(o.out).absoluteFilePath();
    if (!OutDirReady(job.outDir, machines, &why)) {
      cli::Print(err, QStringLiteral("parlix-cli: %1").arg(why));
      return ExitFileOrPort;
    }
  }

  // Machines that would find no descriptor left would end in a port error: said before any starts.
  const int atOnce = o.jobs > 0 ? std::min(o.jobs, int(machines.size())) : int(machines.size());
  if (rlim_t limit = 0; !RoomForDescriptors(atOnce, &limit)) {
    cli::Print(err, QStringLiteral("parlix-cli: %1 machines at once need more open files than this system allows "
                                   "(%2); run fewer at once with --jobs N")
                        .arg(atOnce)
                        .arg(qulonglong(limit)));
    return ExitFileOrPort;
  }

  int rows = 24, columns = 80;
  const bool live = TerminalSize(err, &rows, &columns);
  QStringList names;
  for (const MachineEntry& m : machines) names << m.name;
  // Live lines are redrawn in place: each redraw reaches the terminal at once.
  FleetProgress progress(
      [err](const QByteArray& bytes) {
        cli::WriteBytes(err, bytes);
        fflush(err);
      },
      names, live, rows, columns);
  const auto say = [&progress](const QString& message) { progress.Say(QStringLiteral("parlix-cli: %1").arg(message)); };
  ServiceLog log;
  log.onFailure = say;
  // Each machine's keeper says its first failure; the run says it once.
  bool historySaid = false;
  job.keepHistory = true;
  job.onHistoryFailure = [&historySaid, say](const QString& message) {
    if (historySaid) return;
    historySaid = true;
    say(message);
  };
  // The same notice from many machines (points wait in the queue) is said once.
  QStringList noticesSaid;
  job.onHistoryNotice = [&noticesSaid, say](const QString& message) {
    if (noticesSaid.contains(message)) return;
    noticesSaid << message;
    say(message);
  };
  // Points that wait for the history are said once at the end, if they still wait then.
  QString queuedIn;
  job.onHistoryQueued = [&queuedIn](const QString& folder) { queuedIn = folder; };
  FleetRun run(machines, job, o.jobs, progress, log);
  int stoppedBy = 0;
  StopSignals stops([&](int signal) {
    if (!stoppedBy) stoppedBy = signal;
    run.Stop();
  });
  const QList<MachineResult> results = run.Run();
  if (!queuedIn.isEmpty()) SayWaitingPoints(queuedIn, err);
  // Stopped after every transfer had ended (while points were being kept) is still stopped.
  const int status = stoppedBy ? int(ExitInterrupted) : FleetStatus(results);
  if (stoppedBy)
    cli::Print(err, QStringLiteral("parlix-cli: interrupted (%1); every machine stopped").arg(StopSignalName(stoppedBy)));

  if (o.json) {
    const FleetRunInfo info{CliCommandWord(o.fleetCommand), QFileInfo(o.machines).absoluteFilePath(), job.fileName,
                            job.outDir};
    const QByteArray json = QJsonDocument(FleetJson(info, results, status)).toJson(QJsonDocument::Indented);
    cli::WriteBytes(out, json);
  } else {
    cli::WriteBytes(out, SummaryTable(results, texts).toUtf8());
  }
  return status;
}
