#pragma once
#include <QString>

// Rules of the edit strip when a row is selected (its state is the window's).

// The value cell reads as a switch state ("   ON", " OFF", "OFF", ...).
bool IsSwitchValueText(const QString& cell);

// Input masks of the value field: up to 5 digits, or up to 4 letters in upper case.
extern const QString kNumericMask;
extern const QString kSwitchMask;

// The user types at most 60 characters of a comment; a longer one from a file is shown and
// kept whole, so the field's limit is never below the length of the comment it shows.
constexpr int kCommentTypingLimit = 60;
int CommentFieldLength(int shownLength);
