#include "link/Snapshots.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace {

// Date, time to the millisecond, the control line: the names sort by age.
const QRegularExpression kSnapshotName(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.\\d{3}_[A-Za-z0-9._-]+\\.par$"));

constexpr int kControlInName = 40;

QByteArray SnapshotValue(const ParameterSet& set, int row, const QByteArray& received) {
  return SnapshotValueText(set.ParMax[row], received);
}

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
  const QByteArray value = FormatValueCell(received.left(5)).left(5);
  const QByteArray limit = max.trimmed();
  if (limit != "ON" && limit != "OFF") return value;
  const QByteArray number = value.trimmed();
  return number == "0" ? QByteArray("  OFF") : number == "1" ? QByteArray("   ON") : value;
}

QString SnapshotFolder() { return platform::DataRoot() + QStringLiteral("/snapshots"); }

bool SnapshotWanted(TransferCommands command, CommandResult result) {
  if (command != TransferCommands::ReadAll && command != TransferCommands::Compare) return false;
  return result == CommandResult::Done || result == CommandResult::Identical ||
         result == CommandResult::NotIdentical;
}

QByteArray SnapshotBytes(const ParameterSet& set, const QList<RowOutcome>& outcomes,
                         const QByteArray& control, const std::vector<QByteArray>& memo) {
  ParamFile file = set.ToFile(control, memo);
  const int n = file.entryCount();
  for (int i = 1; i <= n; ++i)
    if (!set.IsHeadingRow(i)) file.entries[i - 1].wert = set.StoredValue(i);
  for (const RowOutcome& o : outcomes)
    if (GaveValue(o) && o.row >= 1 && o.row <= n)
      file.entries[o.row - 1].wert = SnapshotValue(set, o.row, o.control);
  return WriteParamFile(file);
}

QString SnapshotFileName(const QDateTime& when, const QByteArray& control, const QString& machine) {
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
  return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz")) + QLatin1Char('_') + name +
         QStringLiteral(".par");
}

QStringList SnapshotFiles(const QString& folder) {
  QStringList names;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
    if (kSnapshotName.match(name).hasMatch()) names << name;
  return names;
}

bool KeepSnapshot(const ParameterSet& set, const QList<RowOutcome>& outcomes, const QByteArray& control,
                  const std::vector<QByteArray>& memo, QString* path, QString* reason,
                  const QString& folder, int kept, const QString& machine) {
  const QString dir = folder.isEmpty() ? SnapshotFolder() : folder;
  if (!QDir().mkpath(dir)) {
    *reason = QStringLiteral("the folder %1 cannot be made").arg(dir);
    return false;
  }
  // Two snapshots within one millisecond (two programs at once) must not share a name.
  QDateTime when = QDateTime::currentDateTime();
  QString target = dir + QLatin1Char('/') + SnapshotFileName(when, control, machine);
  while (QFile::exists(target)) {
    when = when.addMSecs(1);
    target = dir + QLatin1Char('/') + SnapshotFileName(when, control, machine);
  }
  if (!StoreFileSafely(target, SnapshotBytes(set, outcomes, control, memo), reason)) return false;
  *path = target;
  const QStringList names = SnapshotFiles(dir);
  for (qsizetype i = 0; i + kept < names.size(); ++i) QFile::remove(dir + QLatin1Char('/') + names[i]);
  return true;
}

bool KeepSnapshotOf(ServiceRecord& record, const TransferEngineState& state, const ParameterSet& set,
                    const QByteArray& control, const std::vector<QByteArray>& memo, QString* reason) {
  if (!SnapshotWanted(record.command, record.result)) return true;
  QString path;
  if (!KeepSnapshot(set, state.Outcomes, control, memo, &path, reason, {}, kSnapshotsKept, record.machine)) {
    record.snapshot = QStringLiteral("not written: %1").arg(*reason);
    return false;
  }
  record.snapshot = path;
  return true;
}

QString SnapshotFailureText(const QString& reason) {
  return QStringLiteral("The snapshot of the control cannot be written: %1").arg(reason);
}
