// Arbitrary receive buffers and counts through the reply recogniser and the value texts.
// Input: byte 0 = count, byte 1 = link kind and confirmation, byte 2 = row selector, the
// rest is the buffer (its size is the capacity, as with the receive buffer).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "link/ValueConversion.h"
#include "link/WireFrames.h"

namespace {
const RowTexts kRows[] = {
    {"    1", "   10", "100"}, {"  OFF", "   ON", "100"}, {"  120", "2550", "100"},
    {" 4500", "9900", "100"},  {"  300", "#111", "100"},  {"  120", "  250", "261"},
    {"  200", "2550", "180"},  {"    5", "  255", "121"}, {"", "", ""},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int count = int(int8_t(data[0]));  // negative counts too
  const int linkKind = data[1] % 3;
  const bool confirmed = (data[1] & 0x10) != 0;
  const RowTexts& row = kRows[data[2] % (sizeof kRows / sizeof kRows[0])];
  const QByteArray buffer(reinterpret_cast<const char*>(data + 3), int(size - 3));
  const QByteArray control = (data[1] & 0x20) ? "QM50" : "DA220";
  const int kind = RefusalDialect(linkKind, confirmed, QString::fromLatin1(control));
  if (kind < 0 || kind > 2) __builtin_trap();

  const ReplyClass c = ClassifyReply(buffer, count, kind).cls;
  const QByteArray text = ReceivedValueText(c, buffer, row, linkKind);
  const bool valued = c == ReplyClass::Value1 || c == ReplyClass::Value2 || c == ReplyClass::Value3 ||
                      c == ReplyClass::Value4 || c == ReplyClass::ValueShort;
  // Every value reply the recogniser accepts gives a five-character text.
  if (valued && text.size() != 5) __builtin_trap();
  (void)RefusalCode(buffer);
  // Any class against any buffer: never outside the buffer.
  for (int k = 0; k < 8; ++k) (void)ReceivedValueText(ReplyClass(k), buffer, row, data[1] % 3);
  return 0;
}
