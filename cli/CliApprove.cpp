/*
 * Runs the history approve and history drift commands. Approve reads a parameter file, rejects it
 * if it does not parse, and stores its raw bytes as the approved set of one named machine, or of
 * every machine in a machines file, through a single Approve call. Drift opens the history, lists
 * each machine's state against its approved set, and prints either text lines or one indented JSON
 * document. Its exit status reflects the worst state found.
 */
#include "cli/CliApprove.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CliRun.h"
#include "fleet/MachinesFile.h"
#include "history/Approved.h"
#include "history/MachineNames.h"
#include "link/ResultLines.h"
#include "params/ParamFile.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

using cli::Print;

// Returning ExitFileOrPort lets callers write return Error(...) directly.
int Error(CliStream& err, const QString& why) {
  Print(err, QStringLiteral("parlix-cli: history: %1").arg(why));
  return ExitFileOrPort;
}

// A side missing from the approved set or the machine becomes JSON null rather than an empty
// string, so the two cases stay distinguishable.
QJsonValue Value(const QByteArray& cp850, bool missing) {
  return missing ? QJsonValue() : QJsonValue(platform::DecodeCp850(cp850).trimmed());
}

// The same words appear in the text lines and in the JSON "state" field.
QString StateWord(history::DriftState state) {
  switch (state) {
    case history::DriftState::Identical: return QStringLiteral("identical");
    case history::DriftState::Drifted: return QStringLiteral("drifted");
    case history::DriftState::NoApproved: return QStringLiteral("no approved set");
    case history::DriftState::Unreadable: return QStringLiteral("unreadable");
  }
  // Reached only for a value outside the listed enumerators; it yields an empty word.
  return {};
}

}  // namespace

bool CheckApproveWords(const CliOptions& o, QString* error) {
  const QStringList& w = o.history;
  const bool byFile = !o.machines.isEmpty();
  // The words start with "approve". For example, "approve press-001 a.par" is 3 words, while
  // "approve --machines m.txt a.par" leaves 2, because --machines is taken as an option.
  if (byFile ? w.size() != 2 : w.size() != 3) {
    *error = QStringLiteral("history approve takes NAME FILE, or --machines MACHINES FILE");
    return false;
  }
  // Only the single-name form is checked here; names taken from a machines file are not checked by
  // this function.
  if (!byFile) {
    const history::NameRule rule = history::CheckMachineName(w[1]);
    if (rule != history::NameRule::Ok) {
      *error = QStringLiteral("\"%1\": %2").arg(w[1], history::NameRuleText(rule));
      return false;
    }
  }
  return true;
}

int RunApprove(const CliOptions& o, CliStream& out, CliStream& err) {
  // FILE is the last word in both forms.
  const QString path = o.history.last();
  QByteArray bytes;
  QString why;
  if (!ReadWholeFile(path, &bytes, &why, kMaxParamFileBytes)) return Error(err, QStringLiteral("%1: %2").arg(path, why));
  ParamFile parsed;
  ParamFileError fault;
  // The file is parsed only to reject a bad one. What gets approved is the bytes exactly as read.
  if (!ReadParamFile(bytes, &parsed, &fault))
    return Error(err, QStringLiteral("%1: %2; nothing approved").arg(path, fault.describe()));
  QStringList names;
  if (o.machines.isEmpty()) {
    names << o.history[1];
  } else {
    QList<MachineEntry> machines;
    if (!ReadMachinesFile(o.machines, &machines, &why)) return Error(err, why);
    for (const MachineEntry& m : machines) names << m.name;
  }
  QList<history::Approval> approvals;
  // Every machine receives the same bytes, and all are recorded in one Approve call, so every
  // printed line shows the same id.
  for (const QString& name : names) approvals.append({name, bytes});
  history::Repository repo;
  QString id;
  // The repository is opened with true here and with false in RunDrift.
  if (!repo.Open(history::HistoryFolder(), true, &why) ||
      !history::Approve(repo, approvals, o.message, QDateTime::currentDateTime(), &id, &why))
    return Error(err, why);
  for (const QString& name : names)
    Print(out, QStringLiteral("%1: %2 approved (%3)").arg(name, path, id.left(7)));
  return ExitDone;
}

int RunDrift(const CliOptions& o, CliStream& out, CliStream& err) {
  history::Repository repo;
  QList<history::MachineDrift> drift;
  QString why;
  const QStringList named = o.history.mid(1);
  if (!repo.Open(history::HistoryFolder(), false, &why) || !history::ListDrift(repo, named, &drift, &why))
    return Error(err, why);
  int status = ExitDone;
  QJsonArray machines;
  for (const history::MachineDrift& d : drift) {
    // Drifted raises the status to ExitDifferences only while it is still ExitDone, whereas
    // Unreadable always sets ExitFileOrPort. For example, drifted, unreadable, drifted gives 3.
    if (d.state == history::DriftState::Drifted && status == ExitDone) status = ExitDifferences;
    if (d.state == history::DriftState::Unreadable) status = ExitFileOrPort;
    // In JSON mode each machine is collected and printed once after the loop. Unreadable machines
    // then carry an "error" field instead of printing to standard error.
    if (o.json) {
      QJsonArray rows;
      for (const history::RowDifference& r : d.rows)
        rows.append(QJsonObject{{"num", platform::DecodeCp850(r.num).trimmed()},
                                {"approved", Value(r.before, r.missingBefore)},
                                {"machine", Value(r.after, r.missingAfter)}});
      QJsonObject m{{"machine", d.machine}, {"state", StateWord(d.state)}, {"rows", rows}};
      if (!d.why.isEmpty()) m.insert(QStringLiteral("error"), d.why);
      machines.append(m);
      continue;
    }
    switch (d.state) {
      case history::DriftState::Drifted:
        Print(out, QStringLiteral("%1: %2 from its approved set")
                       .arg(d.machine, d.rows.size() == 1 ? QStringLiteral("1 row differs")
                                                          : QStringLiteral("%1 rows differ").arg(d.rows.size())));
        for (const history::RowDifference& r : d.rows) Print(out, DifferenceLine(r.num, r.before, r.after));
        break;
      case history::DriftState::Unreadable: Print(err, QStringLiteral("parlix-cli: history: %1: %2").arg(d.machine, d.why)); break;
      // Identical machines and those with no approved set print just their state word.
      default: Print(out, QStringLiteral("%1: %2").arg(d.machine, StateWord(d.state)));
    }
  }
  if (o.json) cli::WriteBytes(out, QJsonDocument(QJsonObject{{"machines", machines}}).toJson(QJsonDocument::Indented));
  return status;
}
