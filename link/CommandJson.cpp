/*
 * Turns one command's engine state into a JSON object. CommandJson walks the engine's row outcomes
 * and makes one object per row through RowJson, then adds the command word, the dialect, the
 * result word and any port error. Row numbers become JSON integers where possible, and each
 * outcome kind decides which of control value, refusal code and text, stop flag or in-flight flag
 * a row carries.
 */
#include "link/CommandJson.h"

#include <QJsonArray>

#include "link/ResultLines.h"
#include "link/ServiceLog.h"
#include "link/TransferEngine.h"
#include "platform/Cp850.h"

namespace {

QString OutcomeWord(RowOutcome::Kind kind) {
  switch (kind) {
    case RowOutcome::Kind::Read: return QStringLiteral("read");
    case RowOutcome::Kind::Written: return QStringLiteral("written");
    case RowOutcome::Kind::Same: return QStringLiteral("same");
    case RowOutcome::Kind::Different: return QStringLiteral("different");
    case RowOutcome::Kind::Refused: return QStringLiteral("refused");
    case RowOutcome::Kind::NotAnswered: return QStringLiteral("not-answered");
    case RowOutcome::Kind::Stopped: return QStringLiteral("stopped");
    case RowOutcome::Kind::Unconfirmed: return QStringLiteral("unconfirmed");
  }
  return {};
}

// A table value as the grid shows it, without the blanks that align it in the file.
QString Value(const QByteArray& cp850) { return platform::DecodeCp850(cp850).trimmed(); }

// Given " 12", this returns the JSON number 12; text that is no base-10 integer, such as "A1",
// stays a decoded, trimmed string.
QJsonValue Number(const QByteArray& num) {
  bool ok = false;
  const int n = num.trimmed().toInt(&ok, 10);
  return ok ? QJsonValue(n) : QJsonValue(Value(num));
}

QJsonObject RowJson(const RowOutcome& o, int dialect, const i18n::Texts& texts) {
  QJsonObject row{{"num", Number(o.num)}, {"outcome", OutcomeWord(o.kind)}, {"pc", Value(o.pc)}};
  switch (o.kind) {
    case RowOutcome::Kind::Read:  // pc: the value before, control: the one stored
    case RowOutcome::Kind::Same:
    case RowOutcome::Kind::Different: row["control"] = Value(o.control); break;
    case RowOutcome::Kind::Refused:
      // Dialects 0 and 1 refuse without an error number.
      row["code"] = dialect == 2 ? QJsonValue(o.code) : QJsonValue();
      // For dialects 0 and 1 the code is not used, and the text is TxtParamNotPresent.
      row["text"] = RefusalTextIn(texts, dialect, o.code).trimmed();
      if (o.stopsTransfer) row["stops"] = true;
      break;
    case RowOutcome::Kind::Stopped:
    case RowOutcome::Kind::NotAnswered:
      // Its write went out unanswered: the control may hold the value.
      if (o.inFlight) row["inFlight"] = true;
      break;
    default: break;
  }
  return row;
}

}  // namespace

QJsonObject CommandJson(const ServiceRecord& record, const TransferEngineState& state, const i18n::Texts& texts) {
  QJsonArray rows;
  // record.kind is the dialect for every row, so the refusal codes and texts of all rows follow
  // the one dialect the record holds.
  for (const RowOutcome& o : state.Outcomes) rows.append(RowJson(o, record.kind, texts));
  QJsonObject command{{"command", CommandWord(record.command)},
                      {"dialect", record.kind},
                      {"result", ResultWord(state.Result)},
                      {"rows", rows}};
  if (!record.error.isEmpty()) command["error"] = record.error;
  // Each in-flight row overwrites the key, so the command's inFlight names the last such row in
  // outcome order.
  for (const RowOutcome& o : state.Outcomes)
    if (o.inFlight) command["inFlight"] = Number(o.num);
  return command;
}
