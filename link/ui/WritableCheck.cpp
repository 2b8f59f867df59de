#include "link/ui/WritableCheck.h"

#include <QStringList>

#include "link/ValueConversion.h"
#include "platform/ui/Dialogs.h"

bool ValuesWritable(const ParameterSet& set, const i18n::Texts& texts, const QList<int>& rows,
                    const LinkSession& link) {
  QStringList unwritable;
  for (int row : rows)
    if (const QString problem = UnwritableValue(set, row, link); !problem.isEmpty()) unwritable << problem;
  if (unwritable.isEmpty()) return true;
  dialogs::Warning(texts.TxtValueOutOfLimits.trimmed(), unwritable.join(QLatin1Char('\n')));
  return false;
}
