#pragma once
#include <QString>

// Error numbers that a dialect-2 control puts into its refusals.

// The text slot of a known error number (1, 2, 3, 4, 5, 7), nullptr for any other number.
// A pointer to the slot, so the text is that of the language current when it is read.
const QString* ErrorTextSlot(int number);

// The current text of the error number; empty for a number the program has no text for.
QString ErrorText(int number);

// Programming mode (4) and seam not finished (5) stop an all-parameter transfer.
bool ErrorStopsTransfer(int number);
