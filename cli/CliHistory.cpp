/*
 * Checks and runs the history subcommands of parlix-cli, and hooks history keeping into a
 * transfer. CheckHistoryWords validates the words against kShapes and the machine-name rule.
 * RunHistory then dispatches on the first word and indexes operands directly, so that check must
 * have passed first. Each subcommand opens the repository through OpenHistory, which commits
 * queued points and prints their notes on err before the command's own work; commands that only
 * read also switch off hash checking. KeepHistory chains onto the transfer's onRecord, so each
 * service record stores the link's current set as a point.
 */
#include "cli/CliHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <unistd.h>

#include <future>
#include <system_error>

#include "cli/CliApprove.h"
#include "cli/CliRun.h"
#include "cli/CliTransfer.h"
#include "history/Git.h"
#include "history/HistoryQuery.h"
#include "history/HistorySync.h"
#include "history/MachineNames.h"
#include "history/PointQueue.h"
#include "link/ResultLines.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

using cli::Print;

// Adds the "history:" prefix and always yields ExitFileOrPort, so every repository or file failure
// of these subcommands ends with the same status.
int Error(CliStream& err, const QString& why) {
  Print(err, QStringLiteral("parlix-cli: history: %1").arg(why));
  return ExitFileOrPort;
}

// How many words each subcommand takes, itself included.
struct Shape {
  const char* word;
  // least and most count the subcommand word itself, so diff's 2..4 allows NAME, NAME A, or NAME A
  // B.
  int least;
  int most;
  // Shown in usage errors. An empty string means the subcommand takes no operand, and text
  // starting with NAME makes the first operand go through the machine-name rule.
  const char* operands;
};

// approve and drift are absent because CheckHistoryWords handles both before this table is
// searched.
const Shape kShapes[] = {
    {"diff", 2, 4, "NAME [A [B]]"}, {"show", 4, 4, "NAME REV OUT"}, {"log", 3, 3, "NAME NUM"},
    {"remote", 1, 2, "[URL]"},       {"push", 1, 1, ""},             {"pull", 1, 1, ""},
};

// Sets the message and returns false, so a caller can return the call directly as its usage
// result.
bool Usage(QString* error, const QString& why) {
  *error = why;
  return false;
}

// Only NameRule::Ok is accepted; any other rule becomes a usage error quoting the name as
// ShownName renders it, followed by the rule's text.
bool NameUsable(const QString& name, QString* error) {
  const history::NameRule rule = history::CheckMachineName(name);
  if (rule == history::NameRule::Ok) return true;
  return Usage(error, QStringLiteral("\"%1\": %2").arg(history::ShownName(name), history::NameRuleText(rule)));
}

// "yyyy-MM-dd HH:mm:ss +0200", as git shows an author's date.
QString Dated(const QDateTime& t) {
  // offsetFromUtc is in seconds. For example, 7200 gives +0200, and -16200 gives -0430 (16200/3600
  // is 4 hours, 16200%3600/60 is 30 minutes).
  const int offset = t.offsetFromUtc();
  return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
         QStringLiteral("%1%2%3")
             .arg(offset < 0 ? '-' : '+')
             .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
             .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString RowsChanged(const history::Point& p) {
  // removed takes precedence over any count; a negative rowsChanged means the count is unknown.
  if (p.removed) return QStringLiteral("file removed");
  if (p.rowsChanged < 0) return QStringLiteral("rows changed not known");
  return p.rowsChanged == 1 ? QStringLiteral("1 row changed") : QStringLiteral("%1 rows changed").arg(p.rowsChanged);
}

// Columns padded to their widest entry, separated by two blanks.
void PrintTable(CliStream& out, const QList<QStringList>& rows) {
  // widths grows to the longest row, so rows may differ in length. For rows {"a","bb"} and
  // {"ccc","d"} the widths are 3 and 2, and the first line is "a" padded to 3, two blanks, then
  // "bb"; last cells are never padded.
  QList<qsizetype> widths;
  for (const QStringList& row : rows)
    for (qsizetype i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths << 0;
      widths[i] = qMax(widths[i], row[i].size());
    }
  for (const QStringList& row : rows) {
    QString line;
    for (qsizetype i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? row[i].leftJustified(widths[i]) + QStringLiteral("  ") : row[i];
    Print(out, line);
  }
}

// Points that wait for the history are committed first, when nothing else holds it.
bool OpenHistory(history::Repository* repo, bool create, QString* why, CliStream& err) {
  // On a failed Open, why holds the cause and the queue is left alone. Otherwise queued points are
  // committed before anything reads the repository, so lists and diffs include them.
  if (!repo->Open(history::HistoryFolder(), create, why)) return false;
  for (const QString& text : history::DrainedTexts(history::CommitQueueNow(*repo), repo->folder()) + repo->TakeNotes())
    Print(err, QStringLiteral("parlix-cli: %1").arg(text));
  return true;
}

// The same for a command that then only shows what the history holds: from then on the
// objects it reads are not hashed again (most of the time of a hall's lists went there).
bool OpenHistoryToShow(history::Repository* repo, QString* why, CliStream& err) {
  if (!OpenHistory(repo, false, why, err)) return false;
  // The call takes no repository, so it stays in effect for the rest of the run. Show and the
  // writing subcommands use OpenHistory instead.
  history::git::ReadWithoutHashCheck();
  return true;
}

int ListMachines(CliStream& out, CliStream& err) {
  history::Repository repo;
  QString why;
  if (!OpenHistoryToShow(&repo, &why, err)) {
    Print(err, QStringLiteral("parlix-cli: history: %1").arg(why));
    // Unlike the other subcommands, an unopenable history is reported here but still ends with
    // ExitDone.
    return ExitDone;
  }
  QList<history::MachineSummary> machines;
  if (!history::ListMachines(repo, &machines, &why)) return Error(err, why);
  QList<QStringList> rows;
  for (const history::MachineSummary& m : machines)
    rows << QStringList{m.name, Dated(m.last.when), m.last.who, m.last.command, RowsChanged(m.last)};
  PrintTable(out, rows);
  return ExitDone;
}

int ListPoints(const QString& machine, CliStream& out, CliStream& err) {
  history::Repository repo;
  QList<history::Point> points;
  QString why;
  // Both an open failure and a list failure leave their cause in why, so one Error call covers
  // both.
  if (!OpenHistoryToShow(&repo, &why, err) || !history::ListPoints(repo, machine, &points, &why)) return Error(err, why);
  QList<QStringList> rows;
  for (const history::Point& p : points) rows << QStringList{p.shortId, Dated(p.when), p.who, p.command, RowsChanged(p)};
  PrintTable(out, rows);
  return ExitDone;
}

QJsonValue Value(const QByteArray& cp850, bool missing) {
  // A row missing on one side becomes JSON null, which is distinct from an empty value. Present
  // values are CP850-decoded and trimmed.
  return missing ? QJsonValue() : QJsonValue(platform::DecodeCp850(cp850).trimmed());
}

QJsonValue Number(const QByteArray& num) {
  bool ok = false;
  // A number that parses in base 10 goes out as a JSON number, so " 042" becomes 42. Anything else
  // stays a decoded string.
  const int n = num.trimmed().toInt(&ok, 10);
  return ok ? QJsonValue(n) : QJsonValue(platform::DecodeCp850(num));
}

QJsonObject PointJson(const history::Point& p) {
  return {{"id", p.id}, {"date", Dated(p.when)}, {"who", p.who}, {"command", p.command}};
}

int Diff(const CliOptions& o, CliStream& out, CliStream& err) {
  const QString machine = o.history.value(1);
  history::Repository repo;
  history::PointDiff diff;
  QString why;
  if (!OpenHistoryToShow(&repo, &why, err)) return Error(err, why);
  // The last two points are found once, here: a machine of one point has nothing to compare
  // (said, and no failure).
  QString from = o.history.value(2), to = o.history.value(3);
  QList<history::Point> points;
  // Only the two newest points are fetched, and only when A or B was not given.
  if ((from.isEmpty() || to.isEmpty()) && !history::ListPoints(repo, machine, &points, &why, 2)) return Error(err, why);
  // With a single point there is nothing to compare. JSON output then repeats that point as from
  // and to with an empty rows array.
  if (from.isEmpty() && points.size() == 1) {
    if (o.json)
      cli::WriteBytes(out, QJsonDocument(QJsonObject{{"machine", machine}, {"from", PointJson(points[0])},
                                                     {"to", PointJson(points[0])}, {"rows", QJsonArray()}})
                               .toJson(QJsonDocument::Indented));
    else
      Print(out, QStringLiteral("%1 has one point only; nothing to compare").arg(machine));
    return ExitDone;
  }
  // points is newest first, so the default A is the second newest point and the default B the
  // newest.
  if (from.isEmpty()) from = points[1].id;
  if (to.isEmpty()) to = points[0].id;
  if (!history::DiffPoints(repo, machine, from, to, &diff, &why)) return Error(err, why);
  if (o.json) {
    QJsonArray rows;
    for (const history::RowDifference& d : diff.rows)
      rows.append(QJsonObject{{"num", Number(d.num)},
                              {"old", Value(d.before, d.missingBefore)},
                              {"new", Value(d.after, d.missingAfter)}});
    const QJsonObject doc{{"machine", machine}, {"from", PointJson(diff.from)}, {"to", PointJson(diff.to)}, {"rows", rows}};
    const QByteArray json = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    cli::WriteBytes(out, json);
  } else {
    for (const history::RowDifference& d : diff.rows) Print(out, DifferenceLine(d.num, d.before, d.after));
  }
  // Follows diff's convention: ExitDone when no row differs, ExitDifferences when any row does.
  return diff.rows.isEmpty() ? ExitDone : ExitDifferences;
}

int Show(const CliOptions& o, CliStream& out, CliStream& err) {
  const QString machine = o.history[1], rev = o.history[2], target = o.history[3];
  QString why;
  // OUT is checked before the repository is opened, so an unusable target fails without draining
  // the queue.
  if (!CanStoreFile(target, &why)) return Error(err, QStringLiteral("%1: %2").arg(target, why));
  history::Repository repo;
  QByteArray bytes;
  if (!OpenHistory(&repo, false, &why, err) || !history::PointFile(repo, machine, rev, &bytes, &why)) return Error(err, why);
  // The target is written only after the whole file at REV has been read into bytes.
  if (!StoreFileSafely(target, bytes, &why)) return Error(err, QStringLiteral("%1: %2").arg(target, why));
  Print(out, QStringLiteral("%1: %2 as it was at %3").arg(target, machine, rev));
  return ExitDone;
}

int Log(const CliOptions& o, CliStream& out, CliStream& err) {
  const QString machine = o.history[1];
  history::Repository repo;
  history::ParameterHistory values;
  QString why;
  // NUM is passed as Latin-1 bytes; CheckHistoryWords has already limited it to one to three
  // digits.
  if (!OpenHistoryToShow(&repo, &why, err) ||
      !history::ParameterOverTime(repo, machine, o.history[2].toLatin1(), &values, &why))
    return Error(err, why);
  const QList<history::ParameterValue> changes = history::ValueChanges(values.values);
  QList<QStringList> rows;
  // Walks the changes in reverse of the order ValueChanges returns them, printing "-" where the
  // parameter was absent at that point.
  for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
    const QString value = it->present ? platform::DecodeCp850(FormatValueCell(it->value)) : QStringLiteral("-");
    rows << QStringList{Dated(it->point.when), it->point.shortId, it->point.who, it->point.command, value};
  }
  PrintTable(out, rows);
  return ExitDone;
}

int Remote(const CliOptions& o, CliStream& out, CliStream& err) {
  history::Repository repo;
  QString why;
  // Without URL, the history is opened without creating it and an unset remote is an error. With
  // URL, the history is created if missing, so a remote can be set before any point exists.
  if (o.history.size() == 1) {
    if (!OpenHistory(&repo, false, &why, err)) return Error(err, why);
    const QString url = history::RemoteUrl(repo);
    if (url.isEmpty()) return Error(err, QStringLiteral("no remote is set (parlix-cli history remote URL)"));
    Print(out, url);
    return ExitDone;
  }
  if (!OpenHistory(&repo, true, &why, err) || !history::SetRemote(repo, o.history[1], &why)) return Error(err, why);
  Print(out, QStringLiteral("remote: %1").arg(history::RemoteUrl(repo)));
  return ExitDone;
}

QString Points(int n) { return n == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(n); }

int Push(CliStream& out, CliStream& err) {
  history::Repository repo;
  history::PushResult result;
  QString why;
  if (!OpenHistory(&repo, false, &why, err) || !history::Push(repo, &result, &why)) return Error(err, why);
  Print(out, QStringLiteral("pushed %1 to %2").arg(Points(result.sent), history::RemoteUrl(repo)));
  return ExitDone;
}

int Pull(CliStream& out, CliStream& err) {
  history::Repository repo;
  history::PullResult result;
  QString why;
  // Notes are printed even when the pull fails, so anything the pull reported before failing still
  // reaches err.
  const bool pulled = OpenHistory(&repo, true, &why, err) && history::Pull(repo, &result, &why);
  for (const QString& note : result.notes) Print(err, QStringLiteral("parlix-cli: %1").arg(note));
  if (!pulled) return Error(err, why);
  const QString url = history::RemoteUrl(repo);
  // An empty remote is reported on out and is not an error.
  if (result.remoteEmpty) {
    Print(out, QStringLiteral("%1 holds no history yet").arg(url));
    return ExitDone;
  }
  QString text = QStringLiteral("pulled %1 from %2").arg(Points(result.received), url);
  // Parts are added only when nonzero, for example "pulled 3 points from URL; 1 point of this copy
  // put on top; 2 machines back at its later point".
  if (result.replayed) text += QStringLiteral("; %1 of this copy put on top").arg(Points(result.replayed));
  if (result.restored)
    text += QStringLiteral("; %1 back at its later point").arg(result.restored == 1 ? QStringLiteral("1 machine")
                                                                                   : QStringLiteral("%1 machines").arg(result.restored));
  Print(out, text);
  return ExitDone;
}

}  // namespace

bool CheckHistoryWords(const CliOptions& o, QString* error) {
  // The options are checked before the words, so a stray option is refused even for an otherwise
  // valid subcommand.
  if (o.port || o.lang || !o.device.isEmpty() || !o.machine.isEmpty() || o.verify || o.partial || o.backup)
    return Usage(error, QStringLiteral("history takes no --port, --lang, --device, --machine, --verify, --partial or --backup"));
  const QStringList& words = o.history;
  const QString first = words.value(0);
  // The bare machine list and history NAME also refuse --json.
  if (o.json && first != QLatin1String("diff") && first != QLatin1String("drift"))
    return Usage(error, QStringLiteral("--json belongs to history diff and history drift"));
  if ((!o.message.isEmpty() || !o.machines.isEmpty()) && first != QLatin1String("approve"))
    return Usage(error, QStringLiteral("-m and --machines belong to history approve"));
  // No words means the machine list, which takes no further checks.
  if (words.isEmpty()) return true;
  if (first == QLatin1String("approve")) return CheckApproveWords(o, error);
  // drift takes at most one operand; when present, it must pass the machine-name rule.
  if (first == QLatin1String("drift"))
    return words.size() > 2 ? Usage(error, QStringLiteral("history drift takes [NAME]"))
                            : words.size() == 1 || NameUsable(words[1], error);
  for (const Shape& shape : kShapes) {
    if (words[0] != QLatin1String(shape.word)) continue;
    if (words.size() < shape.least || words.size() > shape.most)
      return Usage(error, *shape.operands ? QStringLiteral("history %1 takes %2").arg(QLatin1String(shape.word), QLatin1String(shape.operands))
                                          : QStringLiteral("history %1 takes no operand").arg(QLatin1String(shape.word)));
    // diff, show and log take a machine name as their first operand.
    if (QLatin1String(shape.operands).startsWith(QLatin1String("NAME")) && !NameUsable(words[1], error)) return false;
    if (words[0] == QLatin1String("log")) {
      // For example, "7" and "042" pass, while "", "1234" and "1a" do not.
      bool digits = !words[2].isEmpty() && words[2].size() <= 3;
      for (QChar c : words[2]) digits = digits && c.isDigit();
      if (!digits) return Usage(error, QStringLiteral("\"%1\" is no parameter number (up to three digits)").arg(words[2]));
    }
    return true;
  }
  // A word that matches no subcommand is taken as a machine name, but only when it stands alone;
  // with more words it is an unknown subcommand.
  if (words.size() > 1)
    return Usage(error, QStringLiteral("unknown history command \"%1\" (%2, or a machine's name)")
                            .arg(words[0], history::SubcommandWords().join(QStringLiteral(", "))));
  return NameUsable(words[0], error);
}

// Precondition: CheckHistoryWords accepted o, since show and log index o.history[2] and
// o.history[3] directly.
int RunHistory(const CliOptions& o, CliStream& out, CliStream& err) {
  const QStringList& w = o.history;
  if (w.isEmpty()) return ListMachines(out, err);
  if (w[0] == QLatin1String("diff")) return Diff(o, out, err);
  if (w[0] == QLatin1String("show")) return Show(o, out, err);
  if (w[0] == QLatin1String("log")) return Log(o, out, err);
  if (w[0] == QLatin1String("remote")) return Remote(o, out, err);
  if (w[0] == QLatin1String("push")) return Push(out, err);
  if (w[0] == QLatin1String("pull")) return Pull(out, err);
  if (w[0] == QLatin1String("approve")) return RunApprove(o, out, err);
  if (w[0] == QLatin1String("drift")) return RunDrift(o, out, err);
  return ListPoints(w[0], out, err);
}

// Plain help text whose subcommand list and operand shapes describe kShapes, approve and drift, so
// changing one means changing the other.
QString CliHistoryDetails() {
  return QStringLiteral(
      "History: every read-all, compare, write-all and apply keeps the machine's values as a\n"
      "point in the git repository <root>/history/ (the file NAME.par, one commit a point).\n"
      "--machine NAME names the machine (default: its control line, which names the control\n"
      "type only); a fleet run keeps each machine's points under its name in MACHINES. A\n"
      "machine name has no \"/\", no leading \".\", no control characters and is none of the\n"
      "words diff, show, log, remote, push, pull, approve, drift.\n"
      "history lists the machines with their last point; history NAME the machine's points,\n"
      "newest first; history diff the rows that differ from point A to point B (default: the\n"
      "last two; exit 1 when some differ); history show writes the machine's file at REV to\n"
      "OUT (write-all OUT puts it back); history log the points where parameter NUM changed.\n"
      "A, B and REV are commit ids as git shows them. history remote sets the remote (a path,\n"
      "ssh://, https://; without URL: shows it), push sends this copy's points, pull brings\n"
      "the remote's and puts this copy's on top; credentials come from the ssh agent or git's\n"
      "credential helper.\n"
      "history approve records FILE as machine NAME's approved set (with --machines: of\n"
      "every machine of MACHINES; -m MESSAGE says why), a commit adding approved/NAME.par;\n"
      "history drift prints each machine's rows that differ from its approved set (approved\n"
      "value, then the machine's), without touching a control: exit 0 when none drifted, 1\n"
      "when one did, 3 when the history cannot be read.\n");
}

// The caller must keep the returned keeper alive for the whole transfer. The onRecord lambda holds
// only a raw pointer to it, and the callbacks refer to link, file and err.
std::unique_ptr<history::Keeper> KeepHistory(CliTransfer& link, const ParamFile& file, const QString& machine,
                                             bool verify, CliStream& err) {
  auto keeper = std::make_unique<history::Keeper>(QStringLiteral("cli"));
  // Failures are always printed, terminal or not.
  keeper->onFailure = [&err](const QString& message) { Print(err, QStringLiteral("parlix-cli: %1").arg(message)); };
  // Said where a person reads it, as the progress is; a script's standard error stays as it
  // was (its exit status and "nothing stored" say the command did not end).
  keeper->onNoFirstPoint = [&err](const QString& message) {
    if (isatty(fileno(err.file()))) Print(err, QStringLiteral("parlix-cli: %1").arg(message));
  };
  // onDefaultName stays unset unless standard error is a terminal.
  if (isatty(fileno(err.file())))
    keeper->onDefaultName = [&err](const QString& name) {
      Print(err, QStringLiteral("parlix-cli: history: this machine is kept as \"%1\", the name of its control type; "
                                "give each machine a name of its own with --machine NAME")
                     .arg(name));
    };
  keeper->writesReadBack = verify;
  history::Keeper* k = keeper.get();
  // The history library's start (it reads the system's list of certificates: some tens of
  // milliseconds) runs while the command is on the line, not after its last frame. The
  // transfer holds the future, so the start has ended before the program does.
  std::shared_future<void> started;
  // std::async with launch::async throws std::system_error when no thread can be started. started
  // then stays invalid and the record handler skips the wait.
  try {
    started = std::async(std::launch::async, history::git::EnsureLibrary).share();
  } catch (const std::system_error&) {
    // No thread to spare: the first point starts the library itself.
  }
  // The previous onRecord runs first in the chained handler, so handlers installed earlier see
  // each record before the point is kept.
  auto before = link.onRecord;
  link.onRecord = [before, &link, &file, machine, k, started](ServiceRecord& record) {
    if (before) before(record);
    // The wait ensures the library start has finished before the first Keep; the lambda's copy of
    // the shared future keeps it alive.
    if (started.valid()) started.wait();
    // The point is the link's current set, written out with the file's control line and memo, plus
    // facts drawn from the record, the link's state and machine.
    k->Keep(link.set().ToFile(file.control, file.memo), history::FactsOf(record, link.state(), machine));
  };
  return keeper;
}
