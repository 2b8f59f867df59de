#pragma once
#include <QByteArray>
#include <QString>

// "01 F0 02" -> bytes.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

inline QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// A receive buffer as the transfer engine keeps it: 999 bytes, filled with '0' before each
// send, the received bytes from offset 0.
inline QByteArray RxBuffer(const QByteArray& received) {
  QByteArray b(999, '0');
  b.replace(0, received.size(), received);
  return b;
}
