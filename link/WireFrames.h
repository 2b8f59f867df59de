#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Request frames, the reply recogniser and the hex digits of the three wire dialects.
// No port here: frames are byte arrays.

namespace wire {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char RequestAddress = char(0xF0);
constexpr char ReplyAddress = char(0xFF);
}  // namespace wire

enum class ReplyClass {
  Nothing,     // incomplete, corrupt or unknown bytes: wait for more or for the time-out
  Value1,      // value reply with 1..4 hex digits from offset 10
  Value2,
  Value3,
  Value4,
  ValueShort,  // dialect-0 value reply, hex digits at offsets 8 and 9
  Positive,    // acceptance or acknowledgement
  Negative,    // refusal or negative acknowledgement
};

// kind 0..2; number = the three-character ParNum text (a shorter one is filled with blanks);
// value = byte (kinds 0, 1: only the low byte counts) or 16-bit value (kind 2); ignored
// for reads. Returns 8, 10, 12, 14 or 16 bytes.
QByteArray BuildRequest(int kind, bool read, const QByteArray& number, uint16_t value);

// Exclusive-or of the bytes at offsets first..last; offsets outside the frame count as absent.
uint8_t XorChecksum(const QByteArray& frame, int first, int last);

// 0..15 -> '0'..'9', 'A'..'F' (only the low four bits of v count).
char HexDigitChar(int v);
// '0'..'9', 'A'..'F', 'a'..'f' -> 0..15; any other character -> -1.
int HexDigitValue(char c);

// 1 when the designation starts with "QM50" or "QM52", else 2.
int KindForDesignation(const QString& designation);

// Which reply form the bytes at the start of the buffer take, whether complete or not; the
// form shows the dialect: Value, Acceptance and Refusal are the forms of dialects 1 and 2,
// ShortValue, Ack and Nak those of dialect 0.
enum class ReplyForm { None, Value, ShortValue, Acceptance, Refusal, Ack, Nak };

struct Reply {
  ReplyClass cls = ReplyClass::Nothing;
  ReplyForm form = ReplyForm::None;
};

// Classifies the bytes received since the last request. buffer is the whole receive buffer
// (its size is the capacity; bytes not yet received must hold filler, not an old reply),
// count how many bytes have arrived. kind is the dialect a refusal is read in: in dialect 2
// it counts only once 11 bytes are in. Pure: what to make of the reply is the caller's.
// Never reads outside buffer; a count outside 0..buffer.size() gives Nothing.
Reply ClassifyReply(const QByteArray& buffer, int count, int kind);

// The dialect a refusal of the dialect-1/2 form is read in: before the dialect is confirmed
// the loaded file's designation decides between 1 and 2; dialect 0 stays 0.
int RefusalDialect(int linkKind, bool kindConfirmed, const QString& control);

// How many bytes from offset `at` (of `count` received) form one whole reply frame: a value
// reply n + 12 and the short value reply 12, each with its checksum right; an acceptance or
// refusal of dialects 1 and 2 through the checksum behind its ETX (the exclusive-or from
// the address on, as for the other frames); an acknowledgement 2. 0 when the bytes there
// are no whole frame.
int WholeFrameLength(const QByteArray& buffer, int at, int count);

// Whether the bytes from `at` to `count` may still grow into a whole frame: they begin like
// one of the reply forms and are shorter than its longest.
bool MayBecomeFrame(const QByteArray& buffer, int at, int count);

// The three number digits a value reply echoes: offsets 4..6 of the short reply, 6..8 of the
// dialect-1/2 reply.
QByteArray EchoedNumber(const QByteArray& buffer, ReplyForm form);

// Error number of a dialect-2 refusal from the digits at offsets 6..9, each weighted in
// decimal (digits 0010 give 10). -1 when a digit is not a hex digit or missing.
int RefusalCode(const QByteArray& buffer);
