#include "serial/ErrorText.h"

#include "platform/Dialogs.h"

QString ErrorBoxText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
  return text;
}

void ShowErrorBox(const std::exception& error) {
  dialogs::Error(ErrorBoxText(error), QStringLiteral("Parlix PC Software"));
}
