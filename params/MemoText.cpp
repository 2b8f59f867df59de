/*
 * Turns a memo line from code page 850 bytes into text with CR and LF shown as glyphs, and turns
 * such text back into bytes.
 */
#include "params/MemoText.h"

#include "platform/Cp850.h"

namespace {
constexpr char16_t kCrGlyph = 0x266A;
constexpr char16_t kLfGlyph = 0x25D9;
}  // namespace

QString MemoLineToText(const QByteArray& line) {
  QString text = platform::DecodeCp850(line);
  for (QChar& ch : text) {
    if (ch == QLatin1Char('\r')) ch = QChar(kCrGlyph);
    else if (ch == QLatin1Char('\n')) ch = QChar(kLfGlyph);
  }
  return text;
}

QByteArray MemoTextToLine(const QString& text) {
  QByteArray line = platform::EncodeCp850(text);
  // The same index is used in the text and in the bytes, relying on code page 850 giving one byte
  // per character.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].unicode() == kCrGlyph) line[i] = '\r';
    else if (text[i].unicode() == kLfGlyph) line[i] = '\n';
  }
  return line;
}
