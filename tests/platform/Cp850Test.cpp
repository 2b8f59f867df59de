/*
 * Tests the code page 850 conversion both ways: every byte value decodes to its own character and
 * encodes back unchanged, sample letters map each way, and characters the code page lacks encode
 * as question marks.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "platform/Cp850.h"

TEST(Cp850, AllBytesRoundTripAndAreDistinct) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = platform::DecodeCp850(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(platform::EncodeCp850(text), all);
  // The set shows that no two bytes decode alike, which the round trip alone would not prove.
  QSet<QChar> seen(text.begin(), text.end());
  EXPECT_EQ(seen.size(), 256);
}

TEST(Cp850, KnownLetters) {
  struct Case { unsigned char byte; char16_t unicode; };
  const Case cases[] = {
      {0x8A, u'è'}, {0xA0, u'á'}, {0xA1, u'í'}, {0xA2, u'ó'}, {0x8E, u'Ä'},
      {0x99, u'Ö'}, {0x9A, u'Ü'}, {0xE1, u'ß'}, {0x81, u'ü'}, {0xA5, u'Ñ'},
      {0xD5, u'ı'}, {0xFF, u'\u00A0'}, {'A', u'A'},
  };
  for (const Case& c : cases) {
    const QByteArray one(1, static_cast<char>(c.byte));
    EXPECT_EQ(platform::DecodeCp850(one), QString(QChar(c.unicode))) << int(c.byte);
    EXPECT_EQ(platform::EncodeCp850(QString(QChar(c.unicode))), one) << int(c.byte);
  }
}

TEST(Cp850, MissingCharactersBecomeQuestionMarks) {
  EXPECT_EQ(platform::EncodeCp850(QString::fromUtf8("a€b\u4e2d")), QByteArray("a?b?"));
}
