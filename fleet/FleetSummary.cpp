/*
 * Turns the machines' results into the texts a fleet run ends with: a short outcome phrase, detail
 * lines, a column-aligned table with a closing count, and JSON objects for scripts. OutcomeText
 * serves both the table rows and the count. DetailLines supplies the indented lines under each
 * row. FleetStatus takes the largest exit status among the results as the run's status.
 */
#include "fleet/FleetSummary.h"

#include <QJsonArray>
#include <algorithm>

#include "link/ResultLines.h"
#include "platform/Cp850.h"

namespace {

using End = MachineResult::End;

// Row values are CP850 bytes; they are decoded and stripped of padding before being measured or
// shown.
QString Value(const QByteArray& cp850) { return platform::DecodeCp850(cp850).trimmed(); }

// The outcome as one word for scripts.
QString OutcomeWord(const MachineResult& r) {
  switch (r.end) {
    case End::NotStarted: return QStringLiteral("not-started");
    case End::Done: return QStringLiteral("done");
    case End::Identical: return QStringLiteral("identical");
    // A Faults end with no differing rows is reported as refused.
    case End::Faults: return r.different > 0 ? QStringLiteral("different") : QStringLiteral("refused");
    case End::StoppedByControl: return QStringLiteral("stopped-by-control");
    case End::NoAnswer: return QStringLiteral("no-answer");
    case End::PortError: return QStringLiteral("port-error");
    case End::FileError: return QStringLiteral("file-error");
    case End::NothingWritten: return QStringLiteral("nothing-written");
    case End::Interrupted: return QStringLiteral("interrupted");
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

// "57 of 113 parameters written"; empty when nothing came of the command but a write,
// whose count matters even when it is none.
QString HowFar(const MachineResult& r) {
  // With done 0, "compared" gives nothing, while "written" still gives "0 of 113 parameters
  // written".
  if (r.doneWhat.isEmpty() || (r.done == 0 && r.doneWhat != QLatin1String("written"))) return {};
  return QStringLiteral("%1 of %2 parameters %3").arg(r.done).arg(r.total).arg(r.doneWhat);
}

// "; parameter 105 may have reached the control" for a write cut short with a frame unanswered.
QString InFlight(const MachineResult& r) {
  return r.inFlight.isEmpty() ? QString()
                              : QStringLiteral("; parameter %1 may have reached the control").arg(r.inFlight);
}

QString Pad(const QString& text, qsizetype width) { return text.leftJustified(width, QLatin1Char(' ')); }

QString DialectText(const MachineResult& r) {
  // An unconfirmed dialect shows as "-", just like an unknown one.
  return r.dialect >= 0 && r.confirmed ? QString::number(r.dialect) : QStringLiteral("-");
}

// The order the closing count names outcomes in, worst last.
const End kCountOrder[] = {End::Done,      End::Identical, End::Faults,         End::StoppedByControl,
                           End::NoAnswer,  End::PortError, End::FileError,      End::NothingWritten,
                           End::Interrupted, End::NotStarted};

}  // namespace

int FleetStatus(const QList<MachineResult>& results) {
  int status = ExitDone;
  // Starting at ExitDone, an empty list gives ExitDone; otherwise the largest status among the
  // machines wins.
  for (const MachineResult& r : results) status = std::max(status, r.status);
  return status;
}

QString OutcomeText(const MachineResult& r) {
  switch (r.end) {
    case End::NotStarted: return QStringLiteral("not started");
    case End::Done: return QStringLiteral("done");
    case End::Identical: return QStringLiteral("identical");
    case End::Faults: {
      QStringList parts;
      if (r.different > 0) parts << QStringLiteral("%1 different").arg(r.different);
      if (r.refused > 0) parts << QStringLiteral("%1 refused").arg(r.refused);
      // With both counts zero, this gives an empty text.
      return parts.join(QStringLiteral(", "));
    }
    case End::StoppedByControl: return QStringLiteral("stopped by the control");
    case End::NoAnswer: return QStringLiteral("no answer");
    case End::PortError: return QStringLiteral("port error");
    case End::FileError: return QStringLiteral("file error");
    case End::NothingWritten:
      // The wording follows doneWhat: a write that got nowhere reads "nothing written", any other
      // command "nothing stored".
      return r.doneWhat == QLatin1String("written") ? QStringLiteral("nothing written") : QStringLiteral("nothing stored");
    case End::Interrupted: return QStringLiteral("interrupted");
  }
  return {};
}

QStringList DetailLines(const MachineResult& r, const i18n::Texts& texts) {
  QStringList lines;
  // Minimum widths are 3 and 5, widened to the longest decoded number or value: a value "12345.6"
  // makes valueWidth 7, and every row right-aligns to it.
  qsizetype numWidth = 3;
  qsizetype valueWidth = 5;
  for (const RowOutcome& o : r.differing) {
    numWidth = std::max(numWidth, Value(o.num).size());
    valueWidth = std::max({valueWidth, Value(o.pc).size(), Value(o.control).size()});
  }
  for (const RowOutcome& o : r.differing)
    lines << QStringLiteral("%1  PC %2  control %3")
                 .arg(Pad(Value(o.num), numWidth), Value(o.pc).rightJustified(valueWidth),
                      Value(o.control).rightJustified(valueWidth));
  for (const RowOutcome& o : r.refusedRows)
    lines << QStringLiteral("%1  refused: %2").arg(Pad(Value(o.num), numWidth), RefusalTextIn(texts, r.dialect, o.code).trimmed());
  if (!r.detail.isEmpty()) lines << r.detail;
  // Each note becomes a line of its own after the error.
  lines << r.notes;
  const QString howFar = HowFar(r);
  // Only these three ends say how far the command came, with any in-flight parameter added on the
  // same line.
  switch (r.end) {
    case End::NoAnswer:
      if (!howFar.isEmpty()) lines << howFar + QStringLiteral(" before the control stopped answering") + InFlight(r);
      break;
    case End::PortError:
      if (!howFar.isEmpty()) lines << howFar + QStringLiteral(" before the port failed") + InFlight(r);
      break;
    case End::Interrupted:
      if (!howFar.isEmpty()) lines << howFar + QStringLiteral(" before the stop") + InFlight(r);
      break;
    default: break;
  }
  return lines;
}

QString SummaryTable(const QList<MachineResult>& results, const i18n::Texts& texts) {
  const QString nameHead = QStringLiteral("MACHINE");
  const QString deviceHead = QStringLiteral("DEVICE");
  const QString dialectHead = QStringLiteral("DIALECT");
  // Name and device columns start at their heading's width and widen to the longest entry; the
  // dialect column stays as wide as "DIALECT".
  qsizetype nameWidth = nameHead.size();
  qsizetype deviceWidth = deviceHead.size();
  for (const MachineResult& r : results) {
    nameWidth = std::max(nameWidth, r.machine.name.size());
    deviceWidth = std::max(deviceWidth, r.machine.device.size());
  }
  const auto row = [&](const QString& name, const QString& device, const QString& dialect, const QString& outcome) {
    return QStringLiteral("%1  %2  %3  %4\n")
        .arg(Pad(name, nameWidth), Pad(device, deviceWidth), Pad(dialect, dialectHead.size()), outcome);
  };
  QString text = row(nameHead, deviceHead, dialectHead, QStringLiteral("OUTCOME"));
  // Detail lines start under the device column: the name width plus the two-space gap.
  const QString indent(nameWidth + 2, QLatin1Char(' '));
  for (const MachineResult& r : results) {
    text += row(r.machine.name, r.machine.device, DialectText(r), OutcomeText(r));
    for (const QString& line : DetailLines(r, texts)) text += indent + line + QLatin1Char('\n');
  }
  QStringList counts;
  for (End end : kCountOrder) {
    const auto n = std::count_if(results.begin(), results.end(), [end](const MachineResult& r) { return r.end == end; });
    if (n == 0) continue;
    // A blank result with only end set yields the plain phrase; for Faults that phrase would be
    // empty, hence its own wording.
    MachineResult named;
    named.end = end;
    const QString word = end == End::Faults ? QStringLiteral("with differences or refusals") : OutcomeText(named);
    counts << QStringLiteral("%1 %2").arg(n).arg(word);
  }
  // For example, two Done and one NoAnswer give "3 machines: 2 done, 1 no answer".
  text += QStringLiteral("%1 machine%2: %3\n")
              .arg(results.size())
              .arg(results.size() == 1 ? QString() : QStringLiteral("s"))
              .arg(counts.join(QStringLiteral(", ")));
  return text;
}

QJsonObject MachineJson(const MachineResult& r) {
  QJsonObject o{{"name", r.machine.name},
                {"device", r.machine.device},
                {"dialect", r.dialect >= 0 && r.confirmed ? QJsonValue(r.dialect) : QJsonValue()},
                {"outcome", OutcomeWord(r)},
                {"exit", r.status},
                {"different", r.different},
                {"refused", r.refused},
                {"done", r.done},
                {"total", r.total},
                {"phases", r.phases}};
  if (!r.detail.isEmpty()) o["error"] = r.detail;
  if (!r.notes.isEmpty()) o["notes"] = QJsonArray::fromStringList(r.notes);
  // inFlight is held as text; toInt gives 0 when it is not a number.
  if (!r.inFlight.isEmpty()) o["inFlight"] = r.inFlight.toInt();
  // out and snapshot are always present, null when empty, whereas error, notes and inFlight are
  // left out when empty.
  o["out"] = r.out.isEmpty() ? QJsonValue() : QJsonValue(r.out);
  o["snapshot"] = r.snapshot.isEmpty() ? QJsonValue() : QJsonValue(r.snapshot);
  return o;
}

QJsonObject FleetJson(const FleetRunInfo& info, const QList<MachineResult>& results, int status) {
  QJsonArray machines;
  for (const MachineResult& r : results) machines.append(MachineJson(r));
  QJsonObject doc{{"command", QStringLiteral("fleet")},
                  {"fleet", info.command},
                  {"machines_file", info.machinesFile},
                  {"file", info.file},
                  {"machines", machines},
                  {"exit", status}};
  // The out folder appears only when one was given.
  if (!info.outDir.isEmpty()) doc["out"] = info.outDir;
  return doc;
}
