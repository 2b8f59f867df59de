#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "i18n/Texts.h"
#include "link/LinkState.h"

class ParameterSet;

// Before values go to the control: true when the value of every row in `rows` of `set` can be
// written as it stands on `link`. Otherwise one warning box names each row that cannot ("abc" would
// reach the machine as 0), and nothing is to be sent.
bool ValuesWritable(const ParameterSet& set, const i18n::Texts& texts, const QList<int>& rows,
                    const LinkSession& link, const QString& control);
// The warning box that names each value that cannot be written.
void ShowUnwritable(const i18n::Texts& texts, const QStringList& problems);
