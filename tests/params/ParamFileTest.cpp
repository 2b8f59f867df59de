// Reading and writing parameter files, without any window.
#include <gtest/gtest.h>

#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "support/Golden.h"
#include "support/ParamFixtures.h"

namespace {

ParamFile MustRead(const QByteArray& bytes) {
  ParamFile file;
  ParamFileError error;
  EXPECT_TRUE(ReadParamFile(bytes, &file, &error)) << error.describe().toStdString();
  return file;
}

TEST(ParamFileRead, SplitsLinesIntoBlocks) {
  const ParamFile f = MustRead(Crlf({"AB 101 NADELPOSITION;  360;    0;  180",
                                     "AB .   ANTRIEB;     ;     ;",
                                     "AB 102 SOFTSTART;   ON;  OFF;   ON",
                                     "MX-2000 V1.3", "#", "erste", "", "dritte", "#end", "%",
                                     "Zeile 1", "", "Zeile 3", "%end"}));
  ASSERT_EQ(f.entryCount(), 3);
  EXPECT_EQ(f.listEnd, 5);
  EXPECT_EQ(f.layout, '#');
  EXPECT_EQ(f.control, "MX-2000 V1.3");
  EXPECT_EQ(f.entries[0], (ParamEntry{"AB ", "101", " NADELPOSITION", "  360", "    0", "  180"}));
  EXPECT_EQ(f.entries[1], (ParamEntry{"AB ", ".  ", " ANTRIEB", "     ", "     ", ""}));
  EXPECT_EQ(f.entries[2].wert, "   ON");
  EXPECT_EQ(f.comments, (std::vector<QByteArray>{"erste", "", "dritte"}));
  EXPECT_EQ(f.memo, (std::vector<QByteArray>{"Zeile 1", "", "Zeile 3"}));
  ASSERT_EQ(f.fileLines.size(), 15u);
  EXPECT_TRUE(f.fileLines[0].isEmpty());
  EXPECT_EQ(f.fileLines[14], "%end");
}

TEST(ParamFileRead, LimitFieldsAreTakenByWidth) {
  struct Case {
    const char* line;
    ParamEntry entry;
  };
  const Case cases[] = {
      // 6-wide limits: 6 characters after the second ";", one skipped, 5 value characters
      // even though the value field is longer.
      {"   123 SPEED;  2550;     0;  1234567", {"   ", "123", " SPEED", "  2550", "     0", "  123"}},
      // The lower limit is not looked for by its ";".
      {"   124F;100;5;;12345", {"   ", "124", "F", "100", "5;;", "2345"}},
      // A value shorter than 5, and none at all.
      {"   126F;1;0;7", {"   ", "126", "F", "1", "0", "7"}},
      {"   127F;1;0;", {"   ", "127", "F", "1", "0", ""}},
      // Empty function text and limits; ";" inside the prefix or number is no separator.
      {"a;b;c;;;;", {"a;b", ";c;", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    ParamEntry e;
    ASSERT_TRUE(SplitParamLine(c.line, &e)) << c.line;
    EXPECT_EQ(e, c.entry) << c.line;
  }
}

TEST(ParamFileRead, OlderStarLayoutHasOneMemoLine) {
  const ParamFile f = MustRead(Crlf({"   001 A;9;0;    1", "CTRL", "*", "das ganze Memo",
                                     "wird nicht gelesen", "#end"}));
  EXPECT_EQ(f.layout, '*');
  EXPECT_TRUE(f.comments.empty());
  EXPECT_EQ(f.memo, (std::vector<QByteArray>{"das ganze Memo"}));
  EXPECT_EQ(f.fileLines.size(), 5u);
  // Storing writes the "#" layout.
  EXPECT_EQ(WriteParamFile(f),
            Crlf({"   001 A;9;0;    1", "CTRL", "#", "", "#end", "%", "das ganze Memo", "%end"}));
  // A file that ends at the marker has no memo.
  EXPECT_TRUE(MustRead(Crlf({"   001 A;9;0;    1", "CTRL", "*"})).memo.empty());
}

TEST(ParamFileRead, FewerCommentsThanEntriesLeaveTheRestEmpty) {
  ParameterSet set;
  QByteArrayList lines;
  for (int i = 1; i <= 10; ++i) lines << QByteArray("   ") + Num3(i) + " F;10;0;    5";
  lines << "CTRL" << "#" << "c1" << "c2" << "c3" << "c4" << "c5" << "#end";
  const ParamFile f = MustRead(Crlf(lines));
  ASSERT_EQ(f.entryCount(), 10);
  EXPECT_EQ(f.comments.size(), 5u);

  for (int i = 1; i <= 10; ++i) set.ParKommentar[i] = "old";
  set.ParKommentar[500] = "from a longer set";
  set.TakeOver(f);
  EXPECT_EQ(set.ParKommentar[5], "c5");
  for (int i = 6; i <= 10; ++i) EXPECT_TRUE(set.ParKommentar[i].isEmpty()) << i;
  EXPECT_TRUE(set.ParKommentar[500].isEmpty());
  EXPECT_TRUE(set.FileLoaded);
  EXPECT_EQ(set.ListEnd, 12);
  EXPECT_EQ(set.EntryCount(), 10);
}

TEST(ParamFileRead, MemoBlockIsOptional) {
  // Nothing after "#end", or a line that is not "%": no memo, the rest is not read.
  EXPECT_TRUE(MustRead(Crlf({"   001 A;9;0;    1", "C", "#", "k", "#end"})).memo.empty());
  const ParamFile f = MustRead(Crlf({"   001 A;9;0;    1", "C", "#", "k", "#end", "x", "%", "m"}));
  EXPECT_TRUE(f.memo.empty());
  EXPECT_EQ(f.fileLines.size(), 7u);
  // A last line without its CR LF counts as well.
  EXPECT_EQ(MustRead(QByteArray("   001 A;9;0;    1\r\nC\r\n#\r\nk\r\n#end\r\n%\r\nm\r\n%end")).memo,
            (std::vector<QByteArray>{"m"}));
}

TEST(ParamFileRead, MarkerMustLieWithinTheFirst998Lines) {
  // 996 parameters: the marker on line 998 is the last place it may stand.
  EXPECT_EQ(MustRead(MakeFile(996, 0, 0)).entryCount(), 996);
  ParamFile untouched;
  untouched.control = "keep";
  ParamFileError error;
  EXPECT_FALSE(ReadParamFile(MakeFile(997, 0, 0), &untouched, &error));  // marker on 999
  EXPECT_EQ(error.kind, ParamFileError::NoMarker);
  QByteArrayList noMarker;
  for (int i = 1; i <= 20; ++i) noMarker << "   001 A;9;0;    1";
  EXPECT_FALSE(ReadParamFile(Crlf(noMarker), &untouched, &error));
  EXPECT_EQ(error.kind, ParamFileError::NoMarker);
  EXPECT_FALSE(ReadParamFile(QByteArray(), &untouched, &error));
  EXPECT_EQ(error.kind, ParamFileError::NoMarker);
  EXPECT_EQ(untouched.control, "keep");
}

TEST(ParamFileRead, InputOutsideTheFormatIsRefused) {
  struct Case {
    const char* name;
    QByteArray bytes;
    ParamFileError::Kind kind;
    int line;
  };
  const Case cases[] = {
      {"marker on line 1", Crlf({"#", "#end"}), ParamFileError::NoControlLine, 1},
      {"marker on line 2", Crlf({"CTRL", "#", "#end"}), ParamFileError::NoParameterLine, 1},
      {"two separators", Crlf({"   001 A;9;0;    1", "   002 A;9    1", "C", "#", "#end"}),
       ParamFileError::BadParameterLine, 2},
      {"separators only in prefix", Crlf({";;;;;;A", "C", "#", "#end"}),
       ParamFileError::BadParameterLine, 1},
      {"shorter than number", Crlf({"   01", "C", "#", "#end"}), ParamFileError::BadParameterLine, 1},
      {"empty parameter line", Crlf({"", "C", "#", "#end"}), ParamFileError::BadParameterLine, 1},
      {"lower limit past the end", Crlf({"   001A;12345;1;", "C", "#", "#end"}),
       ParamFileError::BadParameterLine, 1},
      {"no room for third separator", Crlf({"   001A;12;;1", "C", "#", "#end"}),
       ParamFileError::BadParameterLine, 1},
      {"no #end", Crlf({"   001 A;9;0;    1", "C", "#", "k1", "%", "m", "%end"}),
       ParamFileError::NoCommentEnd, 7},
      {"no %end", Crlf({"   001 A;9;0;    1", "C", "#", "k1", "#end", "%", "m"}),
       ParamFileError::NoMemoEnd, 6},
      // A CR alone would hide the rest of its line, parameters included.
      {"CR alone in a parameter line", "   001 A;9;0;    1\r   002 B;9;0;    2\r\nC\r\n#\r\n#end\r\n",
       ParamFileError::LoneCr, 1},
      {"CR alone before the control line", "   001 A;9;0;    1\r\n   002 B;9;0;    2\rC\r\n#\r\n#end\r\n",
       ParamFileError::LoneCr, 2},
      {"CR before CR LF", Crlf({"   001 A;9;0;    1", "   002 B;9;0;    2\r", "C", "#", "#end"}),
       ParamFileError::LoneCr, 2},
      // Numbers are three digits, headings ".  ".
      {"letters in the number", Crlf({"   001 A;9;0;    1", "   A2B X;9;0;    1", "C", "#", "#end"}),
       ParamFileError::BadNumber, 2},
      {"two digits", Crlf({"    12 X;9;0;    1", "C", "#", "#end"}), ParamFileError::BadNumber, 1},
      {"blanks", Crlf({"       X;9;0;    1", "C", "#", "#end"}), ParamFileError::BadNumber, 1},
      {"heading mark without its blanks", Crlf({"   .X  X;9;0;    1", "C", "#", "#end"}),
       ParamFileError::BadNumber, 1},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF" + Crlf({"   001 A;9;0;    1", "C", "#", "#end"}),
       ParamFileError::ByteOrderMark, 1},
      // Lines ended by CR alone (an old Mac editor): the whole file is line 1.
      {"CR-only line ends", "   001 A;9;0;    1\rC\r#\r#end\r%\rm\r%end\r", ParamFileError::LoneCr, 1},
      {"CR-only line ends, marker first", "#\rC\r#end\r", ParamFileError::LoneCr, 1},
      {"CR-only after a control line", "   001 A;9;0;    1\r\nC\r#\r#end\r", ParamFileError::LoneCr, 2},
      // No more lines than the format holds: 2000.
      {"2001 lines in the comment block", Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#"} + QByteArrayList(1998, "k") + QByteArrayList{"#end"}),
       ParamFileError::TooManyLines, 2001},
      {"3 million comment lines", Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#"} + QByteArrayList(3000000, "")),
       ParamFileError::TooManyLines, 2001},
      {"2001 lines in the memo", Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#", "k", "#end", "%"} + QByteArrayList(1995, "m") + QByteArrayList{"%end"}),
       ParamFileError::TooManyLines, 2001},
      {"%end on line 2001", Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#", "k", "#end", "%"} + QByteArrayList(1994, "m") + QByteArrayList{"%end"}),
       ParamFileError::TooManyLines, 2001},
      {"% on line 2001", Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#"} + QByteArrayList(1996, "k") + QByteArrayList{"#end", "%", "%end"}),
       ParamFileError::TooManyLines, 2001},
  };
  for (const Case& c : cases) {
    ParamFile out;
    out.control = "untouched";
    ParamFileError error;
    EXPECT_FALSE(ReadParamFile(c.bytes, &out, &error)) << c.name;
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_FALSE(error.describe().isEmpty()) << c.name;
    EXPECT_EQ(out.control, "untouched") << c.name;
  }
}

TEST(ParamFileRead, RefusalsNameTheLineAndWhatIsWrong) {
  ParamFileError error;
  ParamFile out;
  EXPECT_FALSE(ReadParamFile(Crlf({"   001 A;9;0;    1", "   A2B X;9;0;    1", "C", "#", "#end"}), &out, &error));
  EXPECT_EQ(error.describe(), "line 2: the parameter number \"A2B\" is neither three digits nor \".  \"");
  EXPECT_FALSE(ReadParamFile("   001 A;9;0;    1\r   002 B;9;0;    2\r\nC\r\n#\r\n#end\r\n", &out, &error));
  EXPECT_EQ(error.describe(), "line 1 holds a CR without LF, which would hide a line inside it");
  EXPECT_FALSE(ReadParamFile("\xEF\xBB\xBF" + Crlf({"   001 A;9;0;    1", "C", "#", "#end"}), &out, &error));
  EXPECT_EQ(error.describe(), "line 1 begins with a UTF-8 byte order mark; a parameter file is code page "
                              "850 text without one");
  EXPECT_FALSE(ReadParamFile("   001 A;9;0;    1\rC\r#\r#end\r", &out, &error));
  EXPECT_EQ(error.describe(), "line 1 holds a CR without LF, which would hide a line inside it");
  EXPECT_FALSE(ReadParamFile(Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#"} + QByteArrayList(2000, "k")), &out, &error));
  EXPECT_EQ(error.describe(), "line 2001: a parameter file holds at most 2000 lines");
  // Control bytes in a quoted field are shown, not passed off as blanks.
  EXPECT_FALSE(ReadParamFile(Crlf({QByteArray("   0\x00" "1 A;9;0;    1", 19), "C", "#", "#end"}), &out, &error));
  EXPECT_EQ(error.describe().toStdString(), "line 1: the parameter number \"0\\x001\" is neither three digits nor \".  \"");
}

// The longest file the format holds is read; the writer refuses a set that would be longer
// (a memo too long for the number of parameters), so that no stored file is unreadable.
TEST(ParamFileRead, TheLongestFileIsReadAndALongerSetIsNotStored) {
  const QByteArray longest = Crlf(QByteArrayList{"   001 A;9;0;    1", "C", "#", "k", "#end", "%"} +
                                  QByteArrayList(1993, "m") + QByteArrayList{"%end"});
  const ParamFile f = MustRead(longest);
  EXPECT_EQ(f.fileLines.size(), 2001u);
  EXPECT_EQ(ParamFileLineCount(f), 2000);
  EXPECT_EQ(ParamFileTooLong(f), QString());
  ParamFile longer = f;
  longer.memo.push_back("m");
  EXPECT_EQ(ParamFileTooLong(longer).toStdString(),
            "The set would take 2001 lines, and a parameter file holds at most 2000: the memo may have 1993 lines");
  EXPECT_EQ(WriteParamFile(longer).count("\r\n"), 2001);
}

// A CR LF file in which another editor left LF alone at some line ends: no line is lost,
// every block gets its lines, and storing writes CR LF throughout.
TEST(ParamFileRead, LfAloneEndsALineInACrLfFile) {
  const QByteArray crlf = Crlf({"   001 A;9;0;    1", "   002 B;9;0;    2", "   003 C;9;0;    3", "CTRL",
                                "#", "k1", "k2", "k3", "#end", "%", "m1", "m2", "%end"});
  QByteArray mixed = crlf;
  for (const char* line : {"    1\r\n", "k1\r\n", "m1\r\n"}) {
    const qsizetype at = mixed.indexOf(line) + qsizetype(qstrlen(line)) - 2;
    mixed.remove(at, 1);  // the CR
  }
  ASSERT_EQ(mixed.count("\r\n"), crlf.count("\r\n") - 3);
  const ParamFile f = MustRead(mixed);
  ASSERT_EQ(f.entryCount(), 3);
  EXPECT_EQ(f.entries[0].wert, "    1");
  EXPECT_EQ(f.entries[1].num, "002");
  EXPECT_EQ(f.comments, (std::vector<QByteArray>{"k1", "k2", "k3"}));
  EXPECT_EQ(f.memo, (std::vector<QByteArray>{"m1", "m2"}));
  EXPECT_EQ(WriteParamFile(f), crlf);
  // A CR alone stays in comment and memo lines, where it hides no parameter.
  QByteArray cr = crlf;
  cr.replace("k2\r\n", "k2\rx\r\n").replace("m2\r\n", "m2\r\r\n");
  const ParamFile g = MustRead(cr);
  EXPECT_EQ(g.comments, (std::vector<QByteArray>{"k1", "k2\rx", "k3"}));
  EXPECT_EQ(g.memo, (std::vector<QByteArray>{"m1", "m2\r"}));
  EXPECT_EQ(WriteParamFile(g), cr);
}

TEST(ParamFileRead, FileWithUnixLineEndsIsReadByLf) {
  const ParamFile f = MustRead("   001 A;9;0;    1\nC\n#\nk\n#end\n%\nm\n%end\n");
  EXPECT_EQ(f.entries[0].wert, "    1");
  EXPECT_EQ(f.comments, std::vector<QByteArray>{"k"});
  EXPECT_EQ(f.memo, std::vector<QByteArray>{"m"});
}

TEST(ParamFileWrite, StoreThenReadGivesTheSameSetForEveryByte) {
  // Every byte but the line ends: LF ends a line wherever it stands, and a CR alone is kept
  // only where it can hide no parameter (comments and memo).
  ParamFile f;
  f.entries = {{"AB ", "001", AllBytesExcept(";\r\n"), "  360", "    0", "  180"},
               {"AB ", ".  ", " ANTRIEB", " ", " ", ""},
               {"\x01\xff\x80", "002", " " + AllBytesExcept(";\r\n"), "#111", "  1\x7f", "  OFF"},
               {"ZZ ", "999", " LETZTER", "65535", "    1", "65535"}};
  f.control = "STEUERUNG " + AllBytesExcept("\r\n");
  f.comments = {AllBytesExcept("\n"), "", "#end", "%end"};
  f.memo = {AllBytesExcept("\n"), "", "#end", "%", "%end", "\r", "letzte"};

  const QByteArray bytes = WriteParamFile(f);
  const ParamFile back = MustRead(bytes);
  EXPECT_EQ(back.entries, f.entries);
  EXPECT_EQ(back.control, f.control);
  // A comment "#end" and a memo line "%end" come back with their trailing blank.
  EXPECT_EQ(back.comments, (std::vector<QByteArray>{AllBytesExcept("\n"), "", "#end ", "%end"}));
  EXPECT_EQ(back.memo, (std::vector<QByteArray>{AllBytesExcept("\n"), "", "#end", "%", "%end ",
                                                "\r", "letzte"}));
  // Once written, a set stores to the very same bytes again.
  EXPECT_EQ(WriteParamFile(back), bytes);
}

TEST(ParamFileWrite, LayoutIsExact) {
  ParamFile f;
  f.entries = {{"   ", "001", " A", "10", " 0", "123456"}, {"   ", "002", "B", "1", "0", "  ON"}};
  f.control = "CTRL";
  f.comments = {"k1"};
  f.memo = {"m1", "m2"};
  // Fields as they are, the value cut to 5 characters, one comment line per entry.
  EXPECT_TRUE(MatchesGolden("params/golden/layout.par", WriteParamFile(f)));
}

TEST(ParamFileWrite, LfInsideATextCannotSplitItsLine) {
  EXPECT_EQ(SafeLine("a\r\nb\r\r\n"), "a\r?b\r\r?");
  EXPECT_EQ(SafeLine("\n"), "?");
  EXPECT_EQ(SafeLine("a\nb\r"), "a?b\r");
  EXPECT_EQ(SafeCommentLine("#end"), "#end ");
  EXPECT_EQ(SafeCommentLine("#end "), "#end ");
  EXPECT_EQ(SafeMemoLine("%end"), "%end ");
  EXPECT_EQ(SafeMemoLine("#end"), "#end");
  ParamFile f;
  f.entries = {{"   ", "001", "A", "1", "0", "1"}, {"   ", "002", "B", "1", "0", "1"}};
  f.control = "C";
  f.comments = {"x\r\n#end", "y\nz"};
  f.memo = {"m\n%end", "n"};
  const ParamFile back = MustRead(WriteParamFile(f));
  EXPECT_EQ(back.comments, (std::vector<QByteArray>{"x\r?#end", "y?z"}));
  EXPECT_EQ(back.memo, (std::vector<QByteArray>{"m?%end", "n"}));
  // A control's answer kept in a snapshot may carry a line feed in its value; so may a name.
  ParamFile g;
  g.entries = {{"   ", "001", "A\nB", "1", "0", "\n1"}, {"   ", "002", "C", "9", "0", "  2\n3"}};
  g.control = "C\nD";
  EXPECT_EQ(WriteParamFile(g), QByteArray("   001A?B;1;0;?1\r\n   002C;9;0;  2?3\r\nC?D\r\n#\r\n\r\n\r\n#end\r\n%\r\n%end\r\n"));
}

TEST(ParamFileWrite, ReaderTakesEveryLineTheWriterWrites) {
  // 996 entries, 996 comments and the memo that fills the file to its 2000 lines.
  const QByteArray bytes = MakeFile(996, 996, 3);
  const ParamFile f = MustRead(bytes);
  EXPECT_EQ(f.entryCount(), 996);
  EXPECT_EQ(f.comments.size(), 996u);
  EXPECT_EQ(f.memo.size(), 3u);
  EXPECT_EQ(f.fileLines.size(), 1u + 998 + 996 + 1 + 1 + 3 + 1);
  EXPECT_EQ(f.fileLines.size(), 2001u);
  EXPECT_EQ(WriteParamFile(f), bytes);
}

}  // namespace
