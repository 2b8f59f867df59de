#include "serial/ErrorText.h"

#include "i18n/FixedTexts.h"
#include "platform/Dialogs.h"

// Turns an uncaught exception's message, read as UTF-8, into error box text, and shows it under
// the application title.
QString ErrorBoxText(const std::exception& error) {
  return ErrorBoxText(QString::fromUtf8(error.what()));
}

void ShowErrorBox(const std::exception& error) {
  dialogs::Error(ErrorBoxText(error), i18n::fixed::ApplicationTitle());
}
