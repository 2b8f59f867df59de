/*
 * Builds the bytes and commit message of a history point from the open parameter set, the previous
 * point and the command's row outcomes, and reads those messages back. DraftPoint starts each row
 * from the previous point's value, applies each outcome in order, and counts each row's fate for
 * the message. Differing compares two files by trimmed parameter number, the first row of a number
 * winning. The message ends in trailers that ParsePointMessage reads and WithRowsChanged rewrites.
 */
#include "history/HistoryPoint.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QStringList>

#include "link/ServiceLog.h"
#include "link/Snapshots.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

namespace history {
namespace {

// Trailer keys: the last paragraph of every message, as `git interpret-trailers` reads it.
const QString kMachineKey = QStringLiteral("Machine");
const QString kCommandKey = QStringLiteral("Command");
// These three keys are both written by DraftPoint and matched by ParsePointMessage, so changing
// one breaks reading of earlier commits.
const QString kRowsKey = QStringLiteral("Rows-Changed");

bool IsHeading(const ParamEntry& e) { return e.num == kHeadingNum; }

// Numbers are compared trimmed, so a number with padding still matches the same number without it.
QByteArray Key(const ParamEntry& e) { return e.num.trimmed(); }

// Parameter number -> its value in the file; the first row of a number counts.
QHash<QByteArray, QByteArray> ValuesByNumber(const ParamFile& file) {
  QHash<QByteArray, QByteArray> values;
  values.reserve(qsizetype(file.entries.size()));
  for (const ParamEntry& e : file.entries) {
    if (IsHeading(e)) continue;
    const QByteArray key = Key(e);
    // A duplicate number keeps the value of its first row; later rows of it are ignored.
    if (!values.contains(key)) values.insert(key, e.wert);
  }
  return values;
}

// DifferingRows with the values of `before` by number already at hand.
QList<RowDifference> Differing(const ParamFile& before, const QHash<QByteArray, QByteArray>& old,
                               const ParamFile& after) {
  QSet<QByteArray> seen;
  seen.reserve(old.size());
  QList<RowDifference> rows;
  // The rows of after come first, in its order: a number absent from before is marked by the first
  // flag, a changed value by neither flag.
  for (const ParamEntry& e : after.entries) {
    if (IsHeading(e)) continue;
    const QByteArray key = Key(e);
    // The seen set makes each number count once, even when it appears twice in after or in both
    // files.
    if (seen.contains(key)) continue;
    seen.insert(key);
    const auto it = old.constFind(key);
    if (it == old.constEnd()) {
      rows.append({e.num, {}, e.wert, true, false});
    } else if (!SameValueText(*it, e.wert)) {
      rows.append({e.num, *it, e.wert, false, false});
    }
  }
  // Numbers only in before follow, marked by the second flag; a heading never counts.
  for (const ParamEntry& e : before.entries) {
    if (IsHeading(e)) continue;
    const QByteArray key = Key(e);
    if (seen.contains(key)) continue;
    seen.insert(key);
    rows.append({e.num, e.wert, {}, false, true});
  }
  return rows;
}

enum class Source { Unknown, Given, Written, ReadBack };

// What the command left of each row of the set (index: row - 1).
struct RowFate {
  Source source = Source::Unknown;
  // This is read only when failed is set; the default value means nothing.
  RowOutcome::Kind failure = RowOutcome::Kind::Read;  // Refused, NotAnswered or Stopped
  bool failed = false;
  bool touched = false;
};

QString RowsText(int n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

QString Nums(const QStringList& nums) { return nums.join(QLatin1Char(' ')); }

QString Subject(const QString& command, const QString& machine, int rows) {
  return QStringLiteral("%1 %2: %3 changed").arg(command, machine, RowsText(rows));
}

// Example: written 2, readBack 5 gives "as read back after writing; 2 rows as written, not read
// back".
QString ValuesLine(TransferCommands command, int written, int readBack) {
  if (command == TransferCommands::ReadAll || command == TransferCommands::Compare)
    return QStringLiteral("as the control gave them");
  if (readBack == 0) return QStringLiteral("as written, not read back");
  if (written == 0) return QStringLiteral("as read back after writing");
  return QStringLiteral("as read back after writing; %1 as written, not read back").arg(RowsText(written));
}

QString KeptLine(const QStringList& refused, const QStringList& unanswered, const QStringList& stopped,
                 const QStringList& unreached) {
  QStringList parts;
  if (!refused.isEmpty()) parts << QStringLiteral("refused %1").arg(Nums(refused));
  if (!unanswered.isEmpty()) parts << QStringLiteral("not answered %1").arg(Nums(unanswered));
  if (!stopped.isEmpty()) parts << QStringLiteral("stopped %1").arg(Nums(stopped));
  // Unreached rows show as a count and a range, e.g. "not reached 3 rows (40 .. 42)", not as a
  // full list.
  if (!unreached.isEmpty())
    parts << QStringLiteral("not reached %1 (%2 .. %3)").arg(RowsText(int(unreached.size())), unreached.first(),
                                                          unreached.last());
  if (parts.isEmpty()) return {};
  // The stated rows keep the values the draft took from the previous point.
  return parts.join(QStringLiteral("; ")) + QStringLiteral(": the previous point's values");
}

}  // namespace

bool LeavesPoint(TransferCommands command) {
  return command == TransferCommands::ReadAll || command == TransferCommands::Compare ||
         command == TransferCommands::WriteAll || command == TransferCommands::WriteMarked;
}

bool GaveAnyValue(const QList<RowOutcome>& outcomes) {
  for (const RowOutcome& o : outcomes)
    if (o.kind == RowOutcome::Kind::Read || o.kind == RowOutcome::Kind::Same ||
        o.kind == RowOutcome::Kind::Different || o.kind == RowOutcome::Kind::Written)
      return true;
  return false;
}

bool ParsePoint(const QByteArray& bytes, ParamFile* file) { return ReadParamFile(bytes, file); }

PointDraft DraftPoint(const ParamFile& set, const CommandFacts& facts, const QByteArray* previous) {
  ParamFile file = set;
  ParamFile before;
  // A previous point that fails to parse is treated as no previous point, so the draft is a first
  // point.
  const bool hasPrevious = previous && ParsePoint(*previous, &before);
  const QHash<QByteArray, QByteArray> earlier = hasPrevious ? ValuesByNumber(before) : QHash<QByteArray, QByteArray>();
  const int n = file.entryCount();

  // Every row first as the machine held it before, as far as that is known; a heading's
  // cell as a stored file has it, so that a point and the read's OUT are the same bytes.
  for (ParamEntry& e : file.entries) {
    if (IsHeading(e)) {
      // The heading cell is formatted the way a stored file has it and cut to five characters.
      e.wert = FormatValueCell(e.wert).left(5);
      continue;
    }
    const auto it = earlier.constFind(Key(e));
    // With no earlier value, the set's own cell is used, formatted and cut to five characters.
    e.wert = it != earlier.constEnd() ? *it : FormatValueCell(e.wert).left(5);
  }

  std::vector<RowFate> fate(static_cast<size_t>(n));
  for (const RowOutcome& o : facts.outcomes) {
    // Outcomes for rows out of range, for headings, or whose number no longer matches the row at
    // that index are ignored.
    if (o.row < 1 || o.row > n) continue;
    ParamEntry& e = file.entries[static_cast<size_t>(o.row - 1)];
    if (IsHeading(e) || e.num != o.num) continue;
    RowFate& f = fate[static_cast<size_t>(o.row - 1)];
    f.touched = true;
    switch (o.kind) {
      case RowOutcome::Kind::Read:
      case RowOutcome::Kind::Same:
      case RowOutcome::Kind::Different: {
        // The control's value wins over the PC's; e.max goes with it to SnapshotValueText.
        const QByteArray value = SnapshotValueText(e.max, o.control.isEmpty() ? o.pc : o.control);
        // A value the same as before keeps the earlier bytes: "  025" is no change of "   25".
        if (!SameValueText(value, e.wert)) e.wert = value;
        // A value given after the same row was written marks the row as read back, which the
        // Values line counts.
        f.source = f.source == Source::Written ? Source::ReadBack : Source::Given;
        f.failed = false;
        break;
      }
      case RowOutcome::Kind::Written: {
        const QByteArray value = FormatValueCell(o.pc).left(5);
        if (!SameValueText(value, e.wert)) e.wert = value;
        f.source = Source::Written;
        f.failed = false;
        break;
      }
      case RowOutcome::Kind::Refused:
      case RowOutcome::Kind::NotAnswered:
      case RowOutcome::Kind::Stopped:
      case RowOutcome::Kind::Unconfirmed:
        // A read-back that fails leaves the value written.
        if (f.source == Source::Unknown) {
          f.failed = true;
          f.failure = o.kind;
        }
        break;
    }
  }

  QStringList refused, unanswered, stopped, unreached;
  int written = 0, readBack = 0;
  bool anyValue = false, everyRow = true;
  const bool allRows = facts.command != TransferCommands::WriteMarked;
  for (int i = 0; i < n; ++i) {
    const ParamEntry& e = file.entries[static_cast<size_t>(i)];
    if (IsHeading(e)) continue;
    const RowFate& f = fate[static_cast<size_t>(i)];
    if (f.source != Source::Unknown) anyValue = true;
    if (f.source == Source::Unknown) everyRow = false;
    if (f.source == Source::Written) ++written;
    if (f.source == Source::ReadBack) ++readBack;
    // Unconfirmed outcomes fall into the stopped list, the last branch of this choice.
    if (f.failed) {
      (f.failure == RowOutcome::Kind::Refused       ? refused
       : f.failure == RowOutcome::Kind::NotAnswered ? unanswered
                                                    : stopped) << platform::DecodeCp850(Key(e));
    } else if (allRows && !f.touched) {
      unreached << platform::DecodeCp850(Key(e));
    }
  }

  PointDraft draft;
  draft.bytes = WriteParamFile(file);
  if (hasPrevious) {
    // With a previous point, the count is the rows that differ from it; a first point counts every
    // non-heading row.
    draft.rowsChanged = int(Differing(before, earlier, file).size());
  } else {
    for (const ParamEntry& e : file.entries) draft.rowsChanged += IsHeading(e) ? 0 : 1;
  }
  const bool controlChanged = hasPrevious && before.control != file.control;
  // A first point must hold only values the control gave or took, so one missing row blocks the
  // whole point.
  draft.unfinishedFirst = !hasPrevious && !everyRow;
  // A first point counts every row as changed.
  draft.worthKeeping = anyValue && !draft.unfinishedFirst && (draft.rowsChanged > 0 || controlChanged);

  const QString command = CommandWord(facts.command);
  QString outcome = ResultWord(facts.result);
  if (!facts.error.isEmpty()) outcome += QStringLiteral(": ") + facts.error;
  QStringList lines;
  // The subject reads like "<command> M1: 3 rows changed", then a blank line before the trailers.
  lines << Subject(command, facts.machine, draft.rowsChanged) << QString();
  lines << QStringLiteral("%1: %2").arg(kMachineKey, facts.machine);
  lines << QStringLiteral("%1: %2").arg(kCommandKey, command);
  lines << QStringLiteral("Port: %1").arg(PortText(facts.comPort, facts.device));
  lines << QStringLiteral("Dialect: %1").arg(facts.dialect);
  lines << QStringLiteral("Outcome: %1").arg(outcome);
  lines << QStringLiteral("Values: %1").arg(ValuesLine(facts.command, written, readBack));
  lines << QStringLiteral("%1: %2").arg(kRowsKey).arg(draft.rowsChanged);
  if (const QString kept = KeptLine(refused, unanswered, stopped, unreached); !kept.isEmpty())
    lines << QStringLiteral("Kept: %1").arg(kept);
  if (controlChanged)
    lines << QStringLiteral("Control: %1 (was %2)")
                 .arg(platform::DecodeCp850(file.control), platform::DecodeCp850(before.control));
  // The final newline ends the trailer block.
  draft.message = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  return draft;
}

QString UnfinishedFirstText(const QString& machine, TransferCommands command) {
  return QStringLiteral("history: %1 has no point yet, and this %2 did not give or take every row: no point is made "
                        "of it (a first point holds only values the control gave or took)")
      .arg(machine, CommandWord(command));
}

PointMessage ParsePointMessage(const QString& message) {
  PointMessage parsed;
  bool counted = false;
  // In place: the lists of a hall read a message for every commit.
  for (const QStringView line : QStringView(message).tokenize(u'\n')) {
    const qsizetype colon = line.indexOf(u": ");
    // A colon at position 0 or no colon means the line has no key.
    if (colon <= 0) continue;
    const QStringView key = line.left(colon);
    const QStringView value = line.mid(colon + 2).trimmed();
    if (key == kMachineKey) parsed.machine = value.toString();
    if (key == kCommandKey) parsed.command = value.toString();
    if (key == kRowsKey) parsed.rowsChanged = value.toInt(&counted);
  }
  // -1 marks a message that is no point message: no count could be read, or no machine was named.
  if (!counted || parsed.machine.isEmpty()) parsed.rowsChanged = -1;
  return parsed;
}

QString WithRowsChanged(const QString& message, int rows) {
  const PointMessage parsed = ParsePointMessage(message);
  // A message that is not a point message is returned unchanged.
  if (parsed.rowsChanged < 0) return message;
  QStringList lines = message.split(QLatin1Char('\n'));
  if (!lines.isEmpty()) lines[0] = Subject(parsed.command, parsed.machine, rows);
  for (QString& line : lines)
    if (line.startsWith(kRowsKey + QStringLiteral(": "))) line = QStringLiteral("%1: %2").arg(kRowsKey).arg(rows);
  return lines.join(QLatin1Char('\n'));
}

QList<RowDifference> DifferingRows(const ParamFile& before, const ParamFile& after) {
  return Differing(before, ValuesByNumber(before), after);
}

}  // namespace history
