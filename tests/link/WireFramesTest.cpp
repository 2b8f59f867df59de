/*
 * Checks the serial framing helpers against fixed byte strings: the requests BuildRequest makes
 * for link kinds 0 to 2, the XOR checksum, hex digit conversion, the kind taken from a control's
 * designation, the classing of received bytes, refusal codes, the error-number texts and the
 * length of a whole reply frame. Expected frames are written as spaced hex and compared as hex
 * text. The classify rows follow the engine's order. The refusal dialect is settled first, the
 * bytes are classed with it, and the kind changes only when the reply was a refusal.
 */
#include <gtest/gtest.h>

#include "support/LinkTestUtil.h"
#include "i18n/Texts.h"
#include "link/ControlErrors.h"
#include "link/WireFrames.h"
#include "support/TestRows.h"

namespace {

// One BuildRequest call and the exact frame it must give. Reads ignore the value: the kind 1 read
// with 77 and the kind 2 read with 1500 give the same bytes.
struct RequestCase : NamedRow {
  int kind;
  bool read;
  const char* number;
  uint16_t value;
  const char* bytes;
};

// Frames run SOH, F0, STX, 'P', an "FF" pair for kinds 1 and 2, and the number padded with blanks
// to three characters. A read then ends with ENQ. A write adds '=', the value in hex digits (two
// for kinds 0 and 1, four for kind 2), ETX and the checksum. The "FF" pair xors to zero, so the
// kind 0 and kind 1 writes of 25 share checksum A5.
const RequestCase kRequests[] = {
      {"kind 0 write 25", 0, false, "100", 25, "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
      {"kind 1 write 25", 1, false, "100", 25, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5"},
      {"kind 2 write 1500", 2, false, "100", 1500, "01 F0 02 50 46 46 31 30 30 3D 30 35 44 43 03 AF"},
      {"kind 0 read", 0, true, "100", 0, "01 F0 02 50 31 30 30 05"},
      {"kind 1 read", 1, true, "100", 77, "01 F0 02 50 46 46 31 30 30 05"},
      {"kind 2 read", 2, true, "100", 1500, "01 F0 02 50 46 46 31 30 30 05"},
      {"kind 2 write 65535", 2, false, "999", 65535, "01 F0 02 50 46 46 39 39 39 3D 46 46 46 46 03 A5"},
      {"kind 0 writes only the low byte", 0, false, "100", 0x119, "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
      {"short number is filled with blanks", 0, true, "7", 0, "01 F0 02 50 37 20 20 05"},
};

class WireFramesRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(WireFramesRequest, IsBuilt) {
  const RequestCase& c = GetParam();
  EXPECT_EQ(HexText(BuildRequest(c.kind, c.read, c.number, c.value)), HexText(Hex(c.bytes)));
}

INSTANTIATE_TEST_SUITE_P(, WireFramesRequest, testing::ValuesIn(kRequests), RowName());

// Kind 1 sends two hex digits even at its limits: 0 becomes "00" and 255 becomes "FF". The frame
// stays 14 bytes, with '=' at index 9 and ETX at 12.
TEST(WireFrames, KindOneWritesOfZeroAnd255) {
  const std::pair<uint16_t, const char*> cases[] = {{0, "3D 30 30 03"}, {255, "3D 46 46 03"}};
  for (const auto& [value, tail] : cases) {
    const QByteArray f = BuildRequest(1, false, "100", value);
    ASSERT_EQ(f.size(), 14);
    EXPECT_EQ(HexText(f.mid(9, 4)), HexText(Hex(tail))) << value;
    // The checksum at index 13 covers bytes 1 to 12, which leaves out SOH and takes in ETX.
    EXPECT_EQ(uint8_t(f[13]), XorChecksum(f, 1, 12)) << value;
  }
}

// Both bounds are inclusive indexes. Bytes 1 to 10 of the kind 0 write of 25 give its checksum A5,
// and bytes 1 to 1 give just F0.
TEST(WireFrames, XorChecksum) {
  const QByteArray f = Hex("01 F0 02 50 31 30 30 3D 31 39 03 A5");
  EXPECT_EQ(XorChecksum(f, 1, 10), 0xA5);
  EXPECT_EQ(XorChecksum(f, 1, 1), 0xF0);
  EXPECT_EQ(XorChecksum(f, 0, 11), 0x01);  // a frame xor its own checksum leaves SOH
  // An end past the last byte is cut back to it. A start after the end yields 0.
  EXPECT_EQ(XorChecksum(f, 5, 40), XorChecksum(f, 5, 11));
  EXPECT_EQ(XorChecksum(f, 4, 3), 0);
}

// HexDigitChar writes upper case only. HexDigitValue reads either case and gives -1 for every
// other character, including the ones beside the digit ranges in ASCII ('/', ':', '@', '`') and
// the frame bytes '=' and ETX.
TEST(WireFrames, HexDigits) {
  const char upper[] = "0123456789ABCDEF";
  const char lower[] = "0123456789abcdef";
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(HexDigitChar(v), upper[v]);
    EXPECT_EQ(HexDigitValue(upper[v]), v);
    EXPECT_EQ(HexDigitValue(lower[v]), v);
  }
  for (char c : {'G', 'g', ' ', '/', ':', '@', '`', '\0', char(0xC1), '=', char(0x03)})
    EXPECT_EQ(HexDigitValue(c), -1) << int(uint8_t(c));
}

// Only designations that begin exactly with QM50 or QM52 give kind 1 here. A shorter prefix, lower
// case, a leading blank, QM51 or an empty text all give kind 2.
TEST(WireFrames, KindForDesignation) {
  const std::pair<const char*, int> cases[] = {
      {"QM50", 1}, {"QM52 VIVOZAZI", 1}, {"QM5", 2},  {"", 2},
      {"qm50", 2}, {"QM51", 2},          {" QM50", 2}, {"DA220C", 2},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(KindForDesignation(text), kind) << text;
}

// Sentinel for ClassifyCase::count. It is far from the -5 row, so a real negative count is never
// read as "every byte".
constexpr int kAll = -1000;

struct ClassifyCase : NamedRow {
  const char* bytes;
  int count;  // kAll: every byte given
  // Link kind the engine holds before the reply. confirmed and control feed RefusalDialect.
  int kindBefore;
  bool confirmed;
  const char* control;
  ReplyClass expected;
  // Kind the engine must hold after the reply.
  int kindAfter;
};

// A value reply counts its hex digits after '=' into Value1 to Value4 and must end exactly at its
// checksum. A short reply, an acceptance, ACK and NAK are recognised even with bytes behind them.
// A kind 2 refusal needs eleven bytes up to ETX, while in kinds 0 and 1 the four-byte head is
// enough.
const ClassifyCase kReplies[] = {
      {"kind 0 control answers 25", "01 F0 02 50 31 30 30 3D 31 39 03 A5", kAll, 0, false, "", ReplyClass::ValueShort, 0},
      {"kind 1/2 control answers 25", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA", kAll, 1, true, "", ReplyClass::Value2, 1},
      {"1500 as three digits", "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90", kAll, 2, true, "", ReplyClass::Value3, 2},
      {"four digits", "01 FF 02 50 46 46 31 30 30 3D 30 35 44 43 03 A0", kAll, 2, true, "", ReplyClass::Value4, 2},
      {"one digit", "01 FF 02 50 46 46 31 30 30 3D 37 03 95", kAll, 2, true, "", ReplyClass::Value1, 2},
      {"checksum that is 0x03 keeps the first ETX", "01 FF 02 50 46 46 A5 30 30 3D 35 03 03", kAll, 1, true, "", ReplyClass::Value1, 1},
      {"first piece of a reply", "01 FF 02 50 46 46 31 30 30", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"reply whose checksum has not arrived", "01 FF 02 50 46 46 31 30 30 3D 31 39 03", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"one byte too many", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA 00", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"value reply with wrong checksum", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AB", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"value reply without ETX", "01 FF 02 50 46 46 31 30 30 3D 31 39 31 39 31 39 30", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"short reply with trailing bytes", "01 F0 02 50 31 30 30 3D 31 39 03 A5 77 01 FF", kAll, 0, false, "", ReplyClass::ValueShort, 0},
      {"short reply with wrong checksum", "01 F0 02 50 31 30 30 3D 31 39 03 A4", kAll, 0, false, "", ReplyClass::Nothing, 0},
      {"short reply before its checksum", "01 F0 02 50 31 30 30 3D 31 39 03", kAll, 0, false, "", ReplyClass::Nothing, 0},
      {"acceptance", "01 FF 02 24 30 30", kAll, 2, true, "", ReplyClass::Positive, 2},
      {"acceptance of four bytes", "01 FF 02 24", kAll, 1, false, "", ReplyClass::Positive, 1},
      {"F0 06 with trailing bytes", "F0 06 01 FF 02 25", kAll, 0, false, "", ReplyClass::Positive, 0},
      {"F0 15 with trailing bytes", "F0 15 01 FF 02 24", kAll, 0, false, "", ReplyClass::Negative, 0},
      {"F0 alone", "F0", kAll, 0, false, "", ReplyClass::Nothing, 0},
      {"kind 2 refusal, 10 bytes", "01 FF 02 25 30 30 30 30 30 31", kAll, 2, true, "", ReplyClass::Nothing, 2},
      {"kind 2 refusal, 11 bytes", "01 FF 02 25 30 30 30 30 30 31 03", kAll, 2, true, "", ReplyClass::Negative, 2},
      {"kind 1 refusal", "01 FF 02 25", kAll, 1, true, "", ReplyClass::Negative, 1},
      {"kind 0 refusal in the framed form", "01 FF 02 25", kAll, 0, false, "", ReplyClass::Negative, 0},
      {"unconfirmed refusal switches kind 1 to 2", "01 FF 02 25 30 30 30 30", kAll, 1, false, "DA220C", ReplyClass::Nothing, 2},
      {"unconfirmed refusal keeps kind 1 for QM50", "01 FF 02 25 30 30 30 30", kAll, 1, false, "QM50", ReplyClass::Negative, 1},
      {"unconfirmed refusal turns kind 2 into 1", "01 FF 02 25", kAll, 2, false, "QM52", ReplyClass::Negative, 1},
      {"confirmed kind 1 stays", "01 FF 02 25", kAll, 1, true, "DA220C", ReplyClass::Negative, 1},
      {"nothing received", "", kAll, 0, false, "", ReplyClass::Nothing, 0},
      {"unknown bytes", "55 AA 00 01", kAll, 0, false, "", ReplyClass::Nothing, 0},
      // Hex digits: lower case counts, any other character makes no value reply.
      {"lower-case digits", "01 FF 02 50 46 46 31 30 30 3D 35 64 63 03 90", kAll, 2, true, "", ReplyClass::Value3, 2},
      {"non-hex digit in a value reply", "01 FF 02 50 46 46 31 30 30 3D 31 47 03 D4", kAll, 1, true, "", ReplyClass::Nothing, 1},
      {"non-hex digit in a short reply", "01 F0 02 50 31 30 30 3D 31 47 03 DB", kAll, 0, false, "", ReplyClass::Nothing, 0},
      {"count beyond the buffer", "01 F0 02 50 31 30 30 3D 31 39 03 A5", 1000, 0, false, "", ReplyClass::Nothing, 0},
      {"negative count", "F0 06", -5, 0, false, "", ReplyClass::Nothing, 0},
};

class WireFramesClassify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(WireFramesClassify, GivesTheClassAndTheDialect) {
  const ClassifyCase& c = GetParam();
  const QByteArray received = Hex(c.bytes);
  const int count = c.count == kAll ? received.size() : c.count;
  // What the engine does: a refusal is read in the dialect the file's designation gives
  // while unconfirmed, and that dialect is then taken.
  const int kind = RefusalDialect(c.kindBefore, c.confirmed, c.control);
  // count is passed apart from the buffer because only the first count bytes have arrived. A count
  // above the buffer size, or below zero, gives Nothing.
  const Reply reply = ClassifyReply(RxBuffer(received), count, kind);
  EXPECT_EQ(reply.cls, c.expected);
  // Only a refusal makes the engine take the dialect it was read in; any other form leaves
  // kindBefore. For example, the unconfirmed DA220C row starts at kind 1, RefusalDialect gives 2,
  // and the refusal switches the link to 2.
  EXPECT_EQ(reply.form == ReplyForm::Refusal ? kind : c.kindBefore, c.kindAfter);
}

INSTANTIATE_TEST_SUITE_P(, WireFramesClassify, testing::ValuesIn(kReplies), RowName());

struct FormRow : NamedRow {
  const char* bytes;
  ReplyForm form;
};

// The form is reported even where no class is. A value reply with a bad checksum is still of form
// Value.
const FormRow kForms[] = {
    {"ShortValue", "01 F0 02 50 31 30 30 3D 31 39 03 A5", ReplyForm::ShortValue},
    {"Value", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA", ReplyForm::Value},
    {"ValueWithABadChecksum", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AB", ReplyForm::Value},
    {"Acceptance", "01 FF 02 24", ReplyForm::Acceptance},
    {"Refusal", "01 FF 02 25 30", ReplyForm::Refusal},
    {"Ack", "F0 06", ReplyForm::Ack},
    {"Nak", "F0 15", ReplyForm::Nak},
    {"None", "55 AA", ReplyForm::None},
};

class WireFramesReplyForm : public testing::TestWithParam<FormRow> {};

TEST_P(WireFramesReplyForm, ShowsTheDialect) {
  const QByteArray received = Hex(GetParam().bytes);
  // Kind 2 is passed for every row, and the form is checked whatever the class comes out as.
  EXPECT_EQ(ClassifyReply(RxBuffer(received), received.size(), 2).form, GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(, WireFramesReplyForm, testing::ValuesIn(kForms), RowName());

TEST(WireFrames, ReplyInPiecesIsRecognisedWithItsLastByte) {
  const QByteArray reply = Hex("01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA");
  // The bytes after the received count are '0', which is itself a hex digit. The class must
  // therefore come from the first count bytes alone, or the filler could lengthen the value.
  QByteArray buffer(999, '0');
  buffer.replace(0, 9, reply.left(9));
  // After nine bytes only the head and number are in, so the class is Nothing. Once the checksum
  // at index 13 arrives, count 14 gives Value2.
  EXPECT_EQ(ClassifyReply(buffer, 9, 1).cls, ReplyClass::Nothing);
  buffer.replace(9, 5, reply.mid(9));
  EXPECT_EQ(ClassifyReply(buffer, 14, 1).cls, ReplyClass::Value2);
}

TEST(WireFrames, ClassifyReadsNothingBeyondAShortBuffer) {
  // Buffers that end before the offsets a test looks at never match it.
  const QByteArray shortReply = Hex("01 F0 02 50 31 30 30 3D 31 39 03");
  EXPECT_EQ(ClassifyReply(shortReply, shortReply.size(), 0).cls, ReplyClass::Nothing);
  const QByteArray whole = Hex("01 F0 02 50 31 30 30 3D 31 39 03 A5");
  EXPECT_EQ(ClassifyReply(whole, whole.size(), 0).cls, ReplyClass::ValueShort);
  // This head of a long value reply ends at '=', so its digits, ETX and checksum would all lie
  // past the end.
  const QByteArray head = Hex("01 FF 02 50 46 46 31 30 30 3D");
  EXPECT_EQ(ClassifyReply(head, head.size(), 0).cls, ReplyClass::Nothing);
}

// Each refusal carries digits after 0x25. The rows weight each digit's hex value by a power of
// ten, so "000010" and "00000a" both give 10. A non-hex digit, or a frame cut after five digits,
// gives -1.
TEST(WireFrames, RefusalCode) {
  const std::pair<const char*, int> cases[] = {
      {"01 FF 02 25 30 30 30 30 30 34 03", 4},  {"01 FF 02 25 30 30 30 30 31 30 03", 10},
      {"01 FF 02 25 30 30 30 30 30 37 03", 7},  {"01 FF 02 25 30 30 31 32 33 34 03", 1234},
      {"01 FF 02 25 30 30 30 30 30 61 03", 10}, {"01 FF 02 25 30 30 30 30 30 47 03", -1},
      {"01 FF 02 25 30 30 30 30 30", -1},
  };
  for (const auto& [bytes, code] : cases) EXPECT_EQ(RefusalCode(Hex(bytes)), code) << bytes;
}

// Error numbers 1 to 5 and 7 have a text slot in i18n::Texts. 0, 6, 10 and -1 have none and give
// an empty text. Only 4 and 5 stop a transfer.
TEST(ControlErrors, KnownNumbersNameTheirSlots) {
  i18n::Texts texts;
  texts.TxtParamUnknown = "PARAMETER UNBEKANNT";
  texts.TxtValueTooSmall = "PARAMETERWERT ZU KLEIN";
  texts.TxtValueTooBig = "PARAMETERWERT ZU GROSS";
  texts.TxtProgrammingMode = "STEUERUNG IST IM PROGRAMMIER MODUS!";
  texts.TxtFinishSeam = "BITTE NAHT BEENDEN!";
  texts.TxtValueInvalid = QString::fromUtf8("PARAMETERWERT UNZULÄSSIG");
  using i18n::Texts;
  const struct {
    int number;
    // Member that ErrorTextSlot must return, or nullptr for a number without a text.
    QString Texts::*slot;
    bool stops;
  } cases[] = {
      {1, &Texts::TxtParamUnknown, false},   {2, &Texts::TxtValueTooSmall, false},
      {3, &Texts::TxtValueTooBig, false},    {4, &Texts::TxtProgrammingMode, true},
      {5, &Texts::TxtFinishSeam, true},      {7, &Texts::TxtValueInvalid, false},
      {0, nullptr, false},                   {6, nullptr, false},
      {10, nullptr, false},                  {-1, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ErrorTextSlot(c.number), c.slot);
    // ErrorText reads the slot from the texts object it is given. The copy below changes only that
    // slot, which shows this.
    EXPECT_EQ(ErrorText(texts, c.number), c.slot ? texts.*c.slot : QString());
    EXPECT_EQ(ErrorStopsTransfer(c.number), c.stops);
  }
  // The text is that of the texts it is read from.
  i18n::Texts english = texts;
  english.TxtFinishSeam = "PLEASE FINISH SEAM!";
  EXPECT_EQ(ErrorText(english, 5), "PLEASE FINISH SEAM!");
  EXPECT_EQ(ErrorText(texts, 5), "BITTE NAHT BEENDEN!");
}

// Where a whole reply frame ends, and whether bytes may still grow into one: what the reply
// matcher relies on behind stray bytes and to know when to wait.
struct WholeFrameRow : NamedRow {
  const char* hex;
  // WholeFrameLength result, 0 when no complete frame starts at the first byte.
  int whole;
  // MayBecomeFrame result: whether more bytes could still complete a frame.
  bool mayBecome;
};

// A wrong checksum, a non-hex digit, or a byte after SOH that no reply has rules a frame out for
// good. A cut frame, or F0 alone, may still become one. Acceptance and refusal frames already have
// a whole length once ETX and checksum are in, yet MayBecomeFrame still holds for them.
const WholeFrameRow kWholeFrames[] = {
      {"acknowledgement", "F0 06", 2, false},
      {"negative acknowledgement with bytes behind", "F0 15 33", 2, false},
      {"F0 alone", "F0", 0, true},
      {"short value reply", "01 F0 02 50 31 30 30 3D 31 39 03 A5", 12, false},
      {"short value reply, checksum wrong", "01 F0 02 50 31 30 30 3D 31 39 03 A6", 0, false},
      {"short value reply, one byte short", "01 F0 02 50 31 30 30 3D 31 39 03", 0, true},
      {"value reply of two digits", "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA", 14, false},
      {"value reply of three digits", "01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90", 15, false},
      {"value reply cut after its ETX", "01 FF 02 50 46 46 31 30 30 3D 31 39 03", 0, true},
      {"value reply with a digit that is none", "01 FF 02 50 46 46 31 30 30 3D 31 5A 03 C9", 0, false},
      {"acceptance head alone", "01 FF 02 24", 0, true},
      {"acceptance closed by ETX and its checksum (further bytes may follow)", "01 FF 02 24 46 46 30 30 31 03 EB", 11, true},
      {"refusal closed by ETX and its checksum", "01 FF 02 25 46 46 30 30 30 33 03 D8", 12, true},
      {"SOH then a byte no reply has", "01 33", 0, false},
      {"noise", "33 44", 0, false},
};

class WireFramesWholeFrame : public testing::TestWithParam<WholeFrameRow> {};

TEST_P(WireFramesWholeFrame, LengthAndMayBecomeFrame) {
  const WholeFrameRow& c = GetParam();
  const QByteArray b = Hex(c.hex);
  EXPECT_EQ(WholeFrameLength(b, 0, int(b.size())), c.whole);
  EXPECT_EQ(MayBecomeFrame(b, 0, int(b.size())), c.mayBecome);
  // The same bytes behind two stray ones, read from where they begin.
  const QByteArray behind = Hex("33 44") + b;
  // The length is counted from the given start. The same frame behind two stray bytes, read from
  // index 2, therefore gives the same length.
  EXPECT_EQ(WholeFrameLength(behind, 2, int(behind.size())), c.whole);
}

INSTANTIATE_TEST_SUITE_P(, WireFramesWholeFrame, testing::ValuesIn(kWholeFrames), RowName());

}  // namespace
