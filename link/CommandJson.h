#pragma once
#include <QJsonObject>

struct ServiceRecord;
struct TransferEngineState;
namespace i18n {
struct Texts;
}

// What one command came to, as JSON for scripts (parlix-cli --json, a fleet run's --json):
// its word, dialect, result, port error, and one object per row (num, pc, control, outcome;
// refusals with their code and text in the run's language). Made from the engine's outcomes
// and result, never from the text lines.
QJsonObject CommandJson(const ServiceRecord& record, const TransferEngineState& state, const i18n::Texts& texts);
