#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "history/PlantIndex.h"

// The data of the plant view's pages, from the history's index, as JSON: what the pages'
// script shows. Values as the program shows them (the grid's text, ON/OFF for a switch),
// every text from a file as it stands (the page sets it as text, never as markup).
namespace web {

// A value or limit text as the grid shows it, without the blanks that align it.
QString ShownText(const QByteArray& cp850);

QJsonObject HallJson(const history::PlantIndex& index);

// False when the index has no such machine.
bool MachineJson(const history::PlantIndex& index, const QString& name, QJsonObject* json);

// The rows that differ from point `from` to point `to` (commit ids). False with *why.
bool DiffJson(const history::PlantIndex& index, const QString& name, const QString& from, const QString& to,
              QJsonObject* json, QString* why);

// Parameter `num` of the machine at each of its points, with its limits and approved value.
bool ChartJson(const history::PlantIndex& index, const QString& name, const QByteArray& num, QJsonObject* json,
               QString* why);

// Parameter `num` across the hall. False when no machine has it.
bool ParameterJson(const history::PlantIndex& index, const QByteArray& num, QJsonObject* json);

// Whether text is a parameter number as the files write it (one to three digits).
bool IsParameterNumber(const QString& text);

}  // namespace web
