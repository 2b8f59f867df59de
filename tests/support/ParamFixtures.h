#pragma once
// Small parameter files built in code, so that their CR LF line ends and odd bytes are
// exactly what the test says.
#include <QByteArray>
#include <QByteArrayList>
#include <initializer_list>

inline QByteArray Crlf(const QByteArrayList& lines) {
  QByteArray out;
  for (const QByteArray& line : lines) out += line + "\r\n";
  return out;
}

inline QByteArray Crlf(std::initializer_list<QByteArray> lines) {
  return Crlf(QByteArrayList(lines));
}

inline QByteArray Num3(int i) { return QByteArray::number(i).rightJustified(3, '0'); }

// Every byte value 0..255 in order, without the ones listed.
inline QByteArray AllBytesExcept(const QByteArray& left_out) {
  QByteArray out;
  for (int b = 0; b < 256; ++b)
    if (!left_out.contains(static_cast<char>(b))) out += static_cast<char>(b);
  return out;
}

// A file as the program writes it: n parameters, the first `comments` of them commented,
// a memo of `memoLines` lines. Every 20th entry is a heading row.
inline QByteArray MakeFile(int n, int comments, int memoLines) {
  QByteArrayList lines;
  for (int i = 1; i <= n; ++i) {
    if (i % 20 == 0) {
      lines << "AB .   GRUPPE " + QByteArray::number(i) + ";     ;     ;";
      continue;
    }
    lines << "AB " + Num3(i % 1000) + " FUNKTION NUMMER " + QByteArray::number(i) +
                 " \x84\x94\x81; 2550;    0;" + QByteArray::number(i * 7 % 2551).rightJustified(5, ' ');
  }
  lines << "MX-2000 V1.3" << "#";
  for (int i = 1; i <= comments; ++i) lines << "KOMMENTAR ZU " + QByteArray::number(i);
  lines << "#end" << "%";
  for (int i = 1; i <= memoLines; ++i)
    lines << "MEMOZEILE " + QByteArray::number(i) + " - Nadel gewechselt, Spannung gepr\x81" "ft";
  lines << "%end";
  return Crlf(lines);
}
