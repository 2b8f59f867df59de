#pragma once
#include <QByteArray>
#include <cstdint>

// The simulated control's own side of the wire: the frame bytes, the checksum, the hex
// digits and the value a control holds for a row of a parameter file, written from the
// protocol's tables without the program's frame or conversion code, so that a mistake there
// is not made the same way here and hidden by every test that talks to this control.
namespace simwire {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEnq = 0x05;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kRequestAddress = char(0xF0);
constexpr char kReplyAddress = char(0xFF);

// Exclusive-or of bytes[from] up to and including bytes[to].
uint8_t Checksum(const QByteArray& bytes, int from, int to);

// '0'..'9', 'A'..'F' for 0..15 (the low four bits of v).
char Hex(unsigned v);
// The digit's value, -1 for a character that is none ('a'..'f' count, as controls take them).
int HexValue(char c);

// What a control of `dialect` holds for a parameter whose file line gives `value`, the
// upper limit `max` and the number `num`: in dialect 2 the number itself, in dialects 0 and
// 1 one byte in the unit the row's limit (and a few numbers) give it. A switch is 0 or 1.
uint16_t HeldValue(const QByteArray& value, const QByteArray& max, const QByteArray& num, int dialect);

}  // namespace simwire
