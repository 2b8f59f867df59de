/*
 * Appends '.' to a message whose last character sorts above '.', so "Port busy" gains one but
 * "Done!" does not.
 */
#include "app/ErrorText.h"

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
  return message;
}
