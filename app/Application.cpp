#include "app/Application.h"

#include <exception>

#include "app/ErrorText.h"
#include "i18n/FixedTexts.h"
#include "platform/Dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); });
}

bool DeliverReportingErrors(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    dialogs::Error(ErrorBoxText(QString::fromUtf8(e.what())), i18n::fixed::ApplicationTitle());
  }
  return false;
}
