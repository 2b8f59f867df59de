/*
 * Adds a full stop to error-box text whose last character sorts after '.', so "Failed" gains one
 * and "Failed!" does not.
 */
#include "platform/BoxTexts.h"

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
  return message;
}

QString ErrorBoxText(const std::exception& error) {
  return ErrorBoxText(QString::fromUtf8(error.what()));
}
