#include "about/WebLinks.h"

#include <QProcess>

void OpenWebAddress(const QString& address) {
  // The result is of no use: there is nothing the program could do about a failure.
  QProcess::startDetached(QStringLiteral("xdg-open"), {address});
}
