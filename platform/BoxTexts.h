#pragma once
#include <QString>
#include <exception>

// What the program's boxes say in every language: the title they carry, and the text of
// the error box for a failure no handler caught. Every layer may take them from here.

// "Parlix PC Software".
inline QString ApplicationTitle() { return QStringLiteral("Parlix PC Software"); }

// The message, with a full stop added when its last character sorts after the full stop
// (so "!" or "." endings stay as they are).
QString ErrorBoxText(const QString& message);
QString ErrorBoxText(const std::exception& error);
