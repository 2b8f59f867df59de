#include "link/ui/WritableCheck.h"

#include <QStringList>

#include "i18n/TextSlots.h"
#include "params/ValueEdit.h"
#include "platform/ui/Dialogs.h"

bool ValuesWritable(const QList<int>& rows) {
  QStringList unwritable;
  for (int row : rows)
    if (const QString problem = UnwritableValue(row); !problem.isEmpty()) unwritable << problem;
  if (unwritable.isEmpty()) return true;
  dialogs::Warning(TxtValueOutOfLimits.trimmed(), unwritable.join(QLatin1Char('\n')));
  return false;
}
