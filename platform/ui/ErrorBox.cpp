/*
 * Shows failures in the error box: ErrorBoxText shapes the text, ApplicationTitle is the title,
 * and DeliverReportingErrors turns an escaping std::exception into that box and false.
 */
#include "platform/ui/ErrorBox.h"

#include "platform/BoxTexts.h"
#include "platform/ui/Dialogs.h"

void ShowErrorBox(const QString& message, const QString& detail) {
  dialogs::Error(ErrorBoxText(message), ApplicationTitle(), detail);
}

void ShowErrorBox(const std::exception& error, const QString& detail) {
  ShowErrorBox(QString::fromUtf8(error.what()), detail);
}

bool DeliverReportingErrors(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    ShowErrorBox(e);
  }
  return false;
}
