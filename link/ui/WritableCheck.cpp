/*
 * Checks the values of the rows about to go to the control against the write kind of the link and
 * control, and gathers every problem into one warning box.
 */
#include "link/ui/WritableCheck.h"

#include <QStringList>

#include "link/ValueConversion.h"
#include "platform/ui/Dialogs.h"

bool ValuesWritable(const ParameterSet& set, const i18n::Texts& texts, const QList<int>& rows,
                    const LinkSession& link, const QString& control) {
  QStringList unwritable;
  // The kind is worked out once, then every row is checked, so the box lists all problems rather
  // than only the first.
  const int kind = WriteKind(link, control);
  for (int row : rows)
    if (const QString problem = UnwritableValue(set, row, kind); !problem.isEmpty()) unwritable << problem;
  if (unwritable.isEmpty()) return true;
  ShowUnwritable(texts, unwritable);
  return false;
}

void ShowUnwritable(const i18n::Texts& texts, const QStringList& problems) {
  // The trimmed heading text, then one problem per line.
  dialogs::Warning(texts.TxtValueOutOfLimits.trimmed(), problems.join(QLatin1Char('\n')));
}
