#pragma once
#include <QByteArray>
#include <vector>

#include "params/ParamFile.h"

// Moves a completely read file into the shared table, and collects the table for storing.

// Entries 1..N, their comments (missing ones empty, surplus ones ignored), FileLines and
// ListEnd are replaced and FileLoaded becomes true. Slots above N keep what they held.
void TakeOverParamFile(const ParamFile& file);

// The table's entries 1..N with their comments, plus the control line and memo lines the
// window shows. The values are ParWert as it stands.
ParamFile ParamFileFromTable(const QByteArray& control, const std::vector<QByteArray>& memo);
