#pragma once
#include <QString>

// Texts that stay the same in every language.
namespace i18n::fixed {

inline QString MainWindowCaption() { return QStringLiteral("PARLIX PC Software"); }
inline QString VersionLabel() { return QStringLiteral("Version XP 1.0"); }

// Asked before a file is overwritten. The path follows "Die Datei" without a blank.
inline QString OverwriteQuestion(const QString& path) {
  return QStringLiteral("Die Datei") + path +
         QString::fromUtf8(" existiert bereits. Überschreiben?");
}

// Options dialog port buttons COM1..COM4; empty outside 1..4.
inline QString PortButtonCaption(int port) {
  return port >= 1 && port <= 4 ? QStringLiteral("COM%1").arg(port) : QString();
}
inline QString OkCaption() { return QStringLiteral("OK"); }

}  // namespace i18n::fixed
