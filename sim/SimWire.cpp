#include "sim/SimWire.h"

namespace simwire {
namespace {

// Leading digits after blanks and a sign; none give 0. Wraps at 16 bits as the controls do.
uint16_t Number(const QByteArray& text) {
  int i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) minus = text[i++] == '-';
  uint32_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = (n * 10 + uint32_t(text[i] - '0')) % 65536;
  return uint16_t(minus ? (65536 - n) % 65536 : n);
}

// The switch texts of a file or the editor: 1 for ON, 0 for OFF, -1 for anything else.
int SwitchState(const QByteArray& text) {
  static const char* const on[] = {"  ON", "   ON"};
  static const char* const off[] = {" OFF", "  OFF"};
  for (const char* t : on)
    if (text == t) return 1;
  for (const char* t : off)
    if (text == t) return 0;
  return -1;
}

// How many of the row's units one step of the byte is.
unsigned ByteUnit(const QByteArray& max, const QByteArray& num) {
  if (num == "180" || num == "197") return 1;
  unsigned unit = 1;
  if (max == "#111" || max == " #111") unit *= 100;
  const int state = SwitchState(max);
  const unsigned limit = state >= 0 ? unsigned(state) : Number(max);
  if (limit > 2550) unit *= 100;
  else if (limit > 255) unit *= 10;
  if (num == "261") unit *= 10;
  return unit;
}

}  // namespace

uint8_t Checksum(const QByteArray& bytes, int from, int to) {
  uint8_t x = 0;
  for (int i = from; i <= to && i < bytes.size(); ++i)
    if (i >= 0) x = uint8_t(x ^ uint8_t(bytes[i]));
  return x;
}

char Hex(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint16_t HeldValue(const QByteArray& value, const QByteArray& max, const QByteArray& num, int dialect) {
  const int state = SwitchState(value);
  const uint16_t n = state >= 0 ? uint16_t(state) : Number(value);
  if (dialect == 2) return n;
  return uint16_t((n / ByteUnit(max, num)) % 256);
}

}  // namespace simwire
