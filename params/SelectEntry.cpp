/*
 * Helpers for the edit strip: recognizing a switch value cell and sizing the comment field.
 */
#include "params/SelectEntry.h"

#include <algorithm>

const QString kNumericMask = QStringLiteral("00000");
const QString kSwitchMask = QStringLiteral(">aaaa");

bool IsSwitchValueText(const QString& cell) {
  // Only these exact texts match: "ON" padded on the left to 2..5 characters and "OFF" padded to
  // 3..5. Lower case or trailing blanks do not count.
  static const QString kSwitchTexts[] = {
      QStringLiteral("   ON"), QStringLiteral("  ON"), QStringLiteral(" ON"),
      QStringLiteral("ON"),    QStringLiteral(" OFF"), QStringLiteral("  OFF"),
      QStringLiteral("OFF")};
  for (const QString& s : kSwitchTexts)
    if (cell == s) return true;
  return false;
}

int CommentFieldLength(int shownLength) { return std::max(kCommentTypingLimit, shownLength); }
