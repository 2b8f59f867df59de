#pragma once
// A small model of a terminal, for output drawn in place.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>

// The lines a terminal shows after `bytes`: printable text, CR, LF, and the three
// sequences the live lines use (cursor up, erase to the end of the line, erase below).
inline QStringList Screen(const QByteArray& bytes) {
  QStringList lines{QString()};
  int row = 0, col = 0;
  const QString text = QString::fromUtf8(bytes);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      ++row;
      col = 0;
      while (lines.size() <= row) lines << QString();
    } else if (c == '\x1b') {
      EXPECT_EQ(text.mid(i + 1, 1), "[") << "an escape sequence the live lines do not use";
      qsizetype j = i + 2;
      while (j < text.size() && text[j].isDigit()) ++j;
      const int n = text.mid(i + 2, j - i - 2).toInt();
      const QChar op = text[j];
      if (op == 'A') row = std::max(0, row - n);
      else if (op == 'K') lines[row].truncate(col);
      else if (op == 'J') {
        lines[row].truncate(col);
        while (lines.size() > row + 1) lines.removeLast();
      } else ADD_FAILURE() << "unknown sequence " << op.toLatin1();
      i = j;
    } else {
      QString& line = lines[row];
      if (line.size() < col) line = line.leftJustified(col);
      if (line.size() == col) line += c;
      else line[col] = c;
      ++col;
    }
  }
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}
