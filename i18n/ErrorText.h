#pragma once
#include <QString>
#include <exception>

// The text of the error box for a failure no handler caught: the message, with a full
// stop added when its last character sorts after the full stop (so "!" or "." endings
// stay as they are).
QString ErrorBoxText(const QString& message);
QString ErrorBoxText(const std::exception& error);
