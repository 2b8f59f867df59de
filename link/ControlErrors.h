#pragma once
#include <QString>

#include "i18n/Texts.h"

// Error numbers that a dialect-2 control puts into its refusals.

// The text slot of a known error number (1, 2, 3, 4, 5, 7), nullptr for any other number.
QString i18n::Texts::*ErrorTextSlot(int number);

// The error number's text in `texts`; empty for a number the program has no text for.
QString ErrorText(const i18n::Texts& texts, int number);

// Programming mode (4) and seam not finished (5) stop an all-parameter transfer.
bool ErrorStopsTransfer(int number);
