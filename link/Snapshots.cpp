#include "link/Snapshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>
#include <QRegularExpression>

#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "link/ValueConversion.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace {

// Date, time to the millisecond, the control line: the names sort by age. A backup's time
// is followed by kBackupMark, which no name of any other snapshot has there; what follows
// the time and the mark (machine and control line) tells whose backup it is.
const QString kBackupMark = QStringLiteral("-backup");
const QRegularExpression kSnapshotName(QStringLiteral(
    "^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.\\d{3}(-backup)?_([A-Za-z0-9._-]+)\\.par$"));

constexpr int kControlInName = 40;

// The characters a snapshot's name keeps of the control line and of the machine's name.
bool NameChar(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

bool GaveValue(const RowOutcome& o) {
  return o.kind == RowOutcome::Kind::Read || o.kind == RowOutcome::Kind::Same ||
         o.kind == RowOutcome::Kind::Different;
}

}  // namespace

QByteArray SnapshotValueText(const QByteArray& max, const QByteArray& received) {
  return AsSwitchText(max, FormatValueCell(received.left(5)).left(5));
}

QString SnapshotFolder() { return platform::DataRoot() + QStringLiteral("/snapshots"); }

QList<int> RowsNotGiven(const ParameterSet& set, const QList<RowOutcome>& outcomes) {
  std::vector<bool> given;
  for (const RowOutcome& o : outcomes)
    if (GaveValue(o) && o.row >= 0) {
      if (size_t(o.row) >= given.size()) given.resize(size_t(o.row) + 1);
      given[size_t(o.row)] = true;
    }
  QList<int> missing;
  for (int r = set.FirstParamRow(); r != 0; r = set.NextParamRow(r))
    if (r < 0 || size_t(r) >= given.size() || !given[size_t(r)]) missing << r;
  return missing;
}

bool SnapshotWanted(TransferCommands command, CommandResult result) {
  if (command != TransferCommands::ReadAll && command != TransferCommands::Compare) return false;
  return result == CommandResult::Done || result == CommandResult::Identical ||
         result == CommandResult::NotIdentical;
}

namespace {
ParamFile SnapshotSet(const ParameterSet& set, const QList<RowOutcome>& outcomes, const QByteArray& control,
                      const std::vector<QByteArray>& memo) {
  ParamFile file = set.ToFile(control, memo);
  const int n = file.entryCount();
  for (int i = 1; i <= n; ++i)
    if (!set.IsHeadingRow(i)) file.entries[i - 1].wert = set.StoredValue(i);
  for (const RowOutcome& o : outcomes)
    if (GaveValue(o) && o.row >= 1 && o.row <= n)
      file.entries[o.row - 1].wert = SnapshotValueText(set.ParMax[o.row], o.control);
  return file;
}
}  // namespace

QByteArray SnapshotBytes(const ParameterSet& set, const QList<RowOutcome>& outcomes,
                         const QByteArray& control, const std::vector<QByteArray>& memo) {
  return WriteParamFile(SnapshotSet(set, outcomes, control, memo));
}

QString SnapshotFileName(const QDateTime& when, const QByteArray& control, const QString& machine, bool backup) {
  QString name;
  for (const QChar c : platform::DecodeCp850(control).trimmed()) {
    const QChar put = NameChar(c) ? c : QLatin1Char('_');
    if (put == QLatin1Char('_') && name.endsWith(QLatin1Char('_'))) continue;
    name += put;
  }
  name = name.left(kControlInName);
  while (name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  if (name.isEmpty()) name = QStringLiteral("control");
  // A machine may be named with any character but "/" and control characters; in the
  // snapshot's name the others become "_", so that the snapshot is still found and pruned.
  QString machinePart;
  for (const QChar c : machine) machinePart += NameChar(c) || c == QLatin1Char('_') ? c : QLatin1Char('_');
  if (!machinePart.isEmpty()) name = machinePart + QLatin1Char('_') + name;
  return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz")) + (backup ? kBackupMark : QString()) +
         QLatin1Char('_') + name + QStringLiteral(".par");
}

QStringList SnapshotFiles(const QString& folder) {
  QFileInfoList files;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
    if (kSnapshotName.match(file.fileName()).hasMatch()) files << file;
  // By the time the system gave each, which no time zone in the names turns around; names
  // part files of the same moment. A time still to come was given before the clock was set
  // back, so such a file is older than any made since.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::stable_sort(files.begin(), files.end(), [&now](const QFileInfo& a, const QFileInfo& b) {
    const bool aBefore = a.lastModified() > now, bBefore = b.lastModified() > now;
    if (aBefore != bBefore) return aBefore;
    return a.lastModified() < b.lastModified();
  });
  QStringList names;
  for (const QFileInfo& file : files) names << file.fileName();
  return names;
}

void PruneSnapshots(const QString& folder, int kept, const QStringList& spare) {
  const QStringList names = SnapshotFiles(folder);
  if (names.size() <= kept) return;
  // Each machine's newest backup stays, whatever came since: a fleet run's verify snapshots
  // outnumber the rest and would otherwise push out every backup, oldest first.
  QSet<QString> stay;
  QSet<QString> backedUp;
  for (auto it = names.crbegin(); it != names.crend(); ++it) {
    const QRegularExpressionMatch m = kSnapshotName.match(*it);
    if (!m.capturedView(1).isEmpty() && !backedUp.contains(m.captured(2))) {
      backedUp.insert(m.captured(2));
      stay.insert(*it);
    }
  }
  qsizetype excess = names.size() - kept;
  for (const QString& name : names) {
    if (excess <= 0) break;
    if (stay.contains(name) || spare.contains(folder + QLatin1Char('/') + name)) continue;
    QFile::remove(folder + QLatin1Char('/') + name);
    --excess;
  }
}

bool KeepSnapshot(const ParameterSet& set, const QList<RowOutcome>& outcomes, const QByteArray& control,
                  const std::vector<QByteArray>& memo, QString* path, QString* reason,
                  const QString& folder, int kept, const QDateTime& at, const QStringList& spare,
                  const QString& machine, bool backup) {
  const QString dir = folder.isEmpty() ? SnapshotFolder() : folder;
  if (!QDir().mkpath(dir)) {
    *reason = QStringLiteral("the folder %1 cannot be made").arg(dir);
    return false;
  }
  // Two runs ending in the same millisecond on the same control type: the second takes the
  // next free millisecond, and neither ever replaces the other's file.
  const ParamFile file = SnapshotSet(set, outcomes, control, memo);
  if (const QString tooLong = ParamFileTooLong(file); !tooLong.isEmpty()) {
    *reason = tooLong;
    return false;
  }
  const QByteArray bytes = WriteParamFile(file);
  const QDateTime when = at.isValid() ? at : QDateTime::currentDateTime();
  QString target;
  for (int attempt = 0;; ++attempt) {
    target = dir + QLatin1Char('/') + SnapshotFileName(when.addMSecs(attempt), control, machine, backup);
    bool taken = false;
    if (StoreNewFile(target, bytes, reason, &taken)) break;
    if (!taken || attempt >= 1000) return false;
  }
  *path = target;
  if (kept >= 0) PruneSnapshots(dir, kept, QStringList(spare) << target);
  return true;
}

bool KeepSnapshotOf(ServiceRecord& record, const TransferEngineState& state, const ParameterSet& set,
                    const QByteArray& control, const std::vector<QByteArray>& memo, QString* reason,
                    QString* kept, const QStringList& spare, bool prune) {
  if (kept) kept->clear();
  if (!SnapshotWanted(record.command, record.result)) return true;
  // Rows the control did not give would carry the PC's values as if they were its own.
  if (const QList<int> missing = RowsNotGiven(set, state.Outcomes); !missing.isEmpty()) {
    QStringList nums;
    for (int r : missing) nums << platform::DecodeCp850(set.ParNum[r]).trimmed();
    record.snapshot = QStringLiteral("not kept: the control gave no value for %1").arg(nums.join(QStringLiteral(", ")));
    return true;
  }
  QString path;
  if (!KeepSnapshot(set, state.Outcomes, control, memo, &path, reason, {}, prune ? kSnapshotsKept : -1, {}, spare,
                    record.machine, record.backup)) {
    record.snapshot = QStringLiteral("not written: %1").arg(*reason);
    return false;
  }
  record.snapshot = path;
  if (kept) *kept = path;
  return true;
}

QString SnapshotFailureText(const QString& reason) {
  return QStringLiteral("The snapshot of the control cannot be written: %1").arg(reason);
}
