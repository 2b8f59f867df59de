#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "params/ParamFile.h"

class ParameterSet;

// A parameter file opened as the program opens it: the whole regular file, read completely
// before anything is replaced. False with the reason in *why.
bool LoadParamFile(const QString& path, ParamFile* file, QString* why);

// What storing from the window writes after a transfer: the value cells as the grid shows
// them, the control line and the memo as the file held them. False with the reason.
bool StoreParameterSet(ParameterSet& set, const QString& path, const QByteArray& control,
                       const std::vector<QByteArray>& memo, QString* why);
