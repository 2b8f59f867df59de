#include "platform/ui/ErrorBox.h"

#include "i18n/ErrorText.h"
#include "i18n/FixedTexts.h"
#include "platform/ui/Dialogs.h"

void ShowErrorBox(const QString& message, const QString& detail) {
  dialogs::Error(ErrorBoxText(message), i18n::fixed::ApplicationTitle(), detail);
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
