/*
 * Passes each event delivery through DeliverReportingErrors, which shows a failure no handler
 * caught in the error box.
 */
#include "app/Application.h"

#include "platform/ui/ErrorBox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); });
}
