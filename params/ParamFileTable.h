#pragma once
#include <QByteArray>
#include <vector>

#include "params/ParamFile.h"

// Moves a completely read file into the shared table, and collects the table for storing.

// Entries 1..N, FileLines and ListEnd are replaced and FileLoaded becomes true. Every
// comment slot is cleared first, then entries 1..N get the file's comments (missing ones
// empty, surplus ones ignored). Other slots above N keep what they held.
void TakeOverParamFile(const ParamFile& file);

// The table's entries 1..N with their comments, plus the control line and memo lines the
// window shows. The values are ParWert as it stands.
ParamFile ParamFileFromTable(const QByteArray& control, const std::vector<QByteArray>& memo);
