#include "link/ui/WritableCheck.h"

#include <QStringList>

#include "i18n/TextSlots.h"
#include "link/ValueConversion.h"
#include "platform/ui/Dialogs.h"

bool ValuesWritable(const ParameterSet& set, const QList<int>& rows, const LinkSession& link, const QString& control) {
  QStringList unwritable;
  const int kind = WriteKind(link, control);
  for (int row : rows)
    if (const QString problem = UnwritableValue(set, row, kind); !problem.isEmpty()) unwritable << problem;
  if (unwritable.isEmpty()) return true;
  ShowUnwritable(unwritable);
  return false;
}

void ShowUnwritable(const QStringList& problems) {
  dialogs::Warning(TxtValueOutOfLimits.trimmed(), problems.join(QLatin1Char('\n')));
}
