/*
 * Builds the JSON that the plant view's routes answer with, from a history::PlantIndex. Each
 * public builder looks up a machine's points, drift rows and its last and approved parameter
 * files, and fills *json through an out parameter. It returns false when the machine, the points
 * or the parameter cannot be found. File texts pass through Text (numbers and function texts) or
 * ShownText (values and limits). A row's function and limits come from the machine's last file
 * first, then from its approved file. The builders only read the index; the server calls them
 * while holding its index mutex.
 */
#include "web/PlantData.h"

#include <QJsonArray>

#include "history/HistoryQuery.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"

namespace web {
namespace {

// Decodes the bytes from cp850 and trims whitespace at both ends; values and limits go through
// ShownText instead.
QString Text(const QByteArray& cp850) { return platform::DecodeCp850(cp850).trimmed(); }

// "yyyy-MM-dd HH:mm", the author's own time.
QString Dated(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// Each point carries its time twice: as display text ("date") and as milliseconds since the epoch
// ("t").
QJsonObject PointJson(const history::Point& p) {
  return {{"id", p.id},
          {"short", p.shortId},
          {"date", Dated(p.when)},
          {"t", p.when.toMSecsSinceEpoch()},
          {"who", p.who},
          {"command", p.command},
          {"rows", p.rowsChanged},
          {"removed", p.removed}};
}

// Gives the word the page script reads for each drift state; the empty string after the switch is
// returned only for a value outside the four cases.
QString DriftWord(history::DriftState state) {
  switch (state) {
    case history::DriftState::Identical: return QStringLiteral("identical");
    case history::DriftState::Drifted: return QStringLiteral("drifted");
    case history::DriftState::NoApproved: return QStringLiteral("none");
    case history::DriftState::Unreadable: return QStringLiteral("unreadable");
  }
  return {};
}

// The numeric value of a value or limit text for the chart; null for "#NNN" and other texts.
QJsonValue Numeric(const QByteArray& text) {
  // The mapped text, with blanks trimmed, must parse whole as a base-10 int: " 120 " gives 120,
  // while "#NNN", a fraction or a number beyond int range fails toInt and yields a null JSON
  // value.
  const QByteArray mapped = TrimBlanks(MapSwitchText(text));
  bool ok = false;
  const int n = mapped.toInt(&ok, 10);
  return ok ? QJsonValue(n) : QJsonValue();
}

// Linear search that skips heading entries and compares both numbers trimmed, so "  7" matches "7"
// but "07" does not. The returned pointer points into file.entries and lives only as long as that
// file.
const ParamEntry* EntryOf(const ParamFile& file, const QByteArray& num) {
  for (const ParamEntry& e : file.entries)
    if (e.num != kHeadingNum && e.num.trimmed() == num.trimmed()) return &e;
  return nullptr;
}

// The entry's function text and limits.
void Describe(const ParamEntry* e, QJsonObject* row) {
  // With no entry the row gets no function, min or max keys at all.
  if (!e) return;
  row->insert(QStringLiteral("function"), Text(e->funktion));
  row->insert(QStringLiteral("min"), ShownText(e->min));
  row->insert(QStringLiteral("max"), ShownText(e->max));
}

// A point whose values the control gave.
bool IsRead(const QString& command) {
  // Only these two commands count as readings; points from any other command are skipped when
  // looking for the last read.
  return command == QLatin1String("read-all") || command == QLatin1String("compare");
}

}  // namespace

// The cell is formatted and trimmed on its raw bytes, and only then decoded from cp850.
QString ShownText(const QByteArray& cp850) { return platform::DecodeCp850(TrimBlanks(FormatValueCell(cp850))); }

// Accepts one to three ASCII digits, leading zeros included: "7", "042" and "999" pass, while "",
// "1000", "-1" and non-ASCII digits fail.
bool IsParameterNumber(const QString& text) {
  if (text.isEmpty() || text.size() > 3) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// lastRead is the first read point met in m.points, taken in the same order that makes
// m.points.first() the "last" point. It stays null when the machine has no read point.
QJsonObject HallJson(const history::PlantIndex& index) {
  QJsonArray machines;
  for (const history::IndexedMachine& m : index.machines()) {
    QJsonValue lastRead;
    for (const history::Point& p : m.points)
      if (IsRead(p.command)) {
        lastRead = p.when.toMSecsSinceEpoch();
        break;
      }
    machines.append(QJsonObject{{"name", m.name},
                                {"last", PointJson(m.points.first())},
                                {"drift", DriftWord(m.drift.state)},
                                {"driftRows", int(m.drift.rows.size())},
                                {"lastRead", lastRead}});
  }
  // "now" is the server's clock in epoch milliseconds, sent with the index head.
  return {{"head", index.head()}, {"now", QDateTime::currentMSecsSinceEpoch()}, {"machines", machines}};
}

// A side of a drift row that is missing becomes null rather than empty text. Describe falls back
// to the approved file when the last file no longer has the number. "parameters" lists the last
// file's non-heading entries in file order.
bool MachineJson(const history::PlantIndex& index, const QString& name, QJsonObject* json) {
  const history::IndexedMachine* m = index.machine(name);
  if (!m) return false;
  QJsonArray points, drift, params;
  for (const history::Point& p : m->points) points.append(PointJson(p));
  for (const history::RowDifference& d : m->drift.rows) {
    QJsonObject row{{"num", Text(d.num)},
                    {"approved", d.missingBefore ? QJsonValue() : QJsonValue(ShownText(d.before))},
                    {"value", d.missingAfter ? QJsonValue() : QJsonValue(ShownText(d.after))}};
    const ParamEntry* e = EntryOf(m->last, d.num);
    Describe(e ? e : EntryOf(m->approved, d.num), &row);
    drift.append(row);
  }
  for (const ParamEntry& e : m->last.entries)
    if (e.num != kHeadingNum) params.append(QJsonObject{{"num", Text(e.num)}, {"function", Text(e.funktion)}});
  *json = {{"head", index.head()},
           {"name", m->name},
           {"points", points},
           {"drift", DriftWord(m->drift.state)},
           {"driftRows", drift},
           {"parameters", params}};
  return true;
}

// The machine is checked first, so the later index.machine(name)-> calls never see null.
// DiffPoints sets *why when the points cannot be compared.
bool DiffJson(const history::PlantIndex& index, const QString& name, const QString& from, const QString& to,
              QJsonObject* json, QString* why) {
  history::PointDiff diff;
  if (!index.machine(name) || !history::DiffPoints(index.repository(), name, from, to, &diff, why)) return false;
  QJsonArray rows;
  for (const history::RowDifference& d : diff.rows) {
    QJsonObject row{{"num", Text(d.num)},
                    {"old", d.missingBefore ? QJsonValue() : QJsonValue(ShownText(d.before))},
                    {"new", d.missingAfter ? QJsonValue() : QJsonValue(ShownText(d.after))}};
    const ParamEntry* e = EntryOf(index.machine(name)->last, d.num);
    Describe(e ? e : EntryOf(index.machine(name)->approved, d.num), &row);
    rows.append(row);
  }
  *json = {{"from", PointJson(diff.from)}, {"to", PointJson(diff.to)}, {"rows", rows}};
  return true;
}

// m is checked before ParameterOverTime, so the later m-> uses are non-null. At a point where the
// parameter is absent, both "value" and "y" are null. "switch" is decided from the max limit's
// text.
bool ChartJson(const history::PlantIndex& index, const QString& name, const QByteArray& num, QJsonObject* json,
               QString* why) {
  const history::IndexedMachine* m = index.machine(name);
  history::ParameterHistory values;
  if (!m || !history::ParameterOverTime(index.repository(), name, num, &values, why)) return false;
  QJsonArray points;
  for (const history::ParameterValue& v : values.values)
    points.append(QJsonObject{{"t", v.point.when.toMSecsSinceEpoch()},
                              {"date", Dated(v.point.when)},
                              {"who", v.point.who},
                              {"value", v.present ? QJsonValue(ShownText(v.value)) : QJsonValue()},
                              {"y", v.present ? Numeric(v.value) : QJsonValue()}});
  QJsonObject out{{"num", Text(values.num)},
                  {"min", ShownText(values.min)},
                  {"max", ShownText(values.max)},
                  {"minY", Numeric(values.min)},
                  {"maxY", Numeric(values.max)},
                  {"switch", IsSwitchRow(values.max)},
                  {"values", points}};
  if (const ParamEntry* e = EntryOf(m->last, num)) out.insert(QStringLiteral("function"), Text(e->funktion));
  // "approved" and "approvedY" appear only when the machine has an approved file that holds this
  // number.
  if (const ParamEntry* a = m->hasApproved ? EntryOf(m->approved, num) : nullptr) {
    out.insert(QStringLiteral("approved"), ShownText(a->wert));
    out.insert(QStringLiteral("approvedY"), Numeric(a->wert));
  }
  *json = out;
  return true;
}

// The function and limits come from the first machine that has the number. compared counts the
// machines that also have an approved entry; differ counts those whose value text SameValueText
// finds different. Example: 5 machines hold the number, 3 have an approved entry and 1 of those
// differs, so compared is 3 and differ is 1.
bool ParameterJson(const history::PlantIndex& index, const QByteArray& num, QJsonObject* json) {
  QJsonArray machines;
  QJsonObject out{{"num", QString::fromLatin1(num)}};
  int differ = 0, compared = 0;
  for (const history::IndexedMachine& m : index.machines()) {
    const ParamEntry* e = EntryOf(m.last, num);
    if (!e) continue;
    if (!out.contains(QStringLiteral("function"))) Describe(e, &out);
    QJsonObject row{{"name", m.name}, {"value", ShownText(e->wert)}};
    if (const ParamEntry* a = m.hasApproved ? EntryOf(m.approved, num) : nullptr) {
      const bool differs = !SameValueText(a->wert, e->wert);
      differ += differs ? 1 : 0;
      ++compared;
      row.insert(QStringLiteral("approved"), ShownText(a->wert));
      row.insert(QStringLiteral("differs"), differs);
    }
    // changedAt maps the trimmed number to an index into points, with 0 when the number is absent.
    // qBound clamps the index into range: 12 with 5 points gives point 4.
    const int changed = m.changedAt.value(num.trimmed(), 0);
    row.insert(QStringLiteral("changed"), PointJson(m.points[qBound(0, changed, int(m.points.size()) - 1)]));
    machines.append(row);
  }
  // False when no machine holds the number, so the route answers 404.
  if (machines.isEmpty()) return false;
  out.insert(QStringLiteral("head"), index.head());
  out.insert(QStringLiteral("machines"), machines);
  out.insert(QStringLiteral("differ"), differ);
  out.insert(QStringLiteral("compared"), compared);
  *json = out;
  return true;
}

}  // namespace web
