// The open and store buttons of a real main window, with scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <sys/stat.h>

#include "support/Golden.h"
#include "support/OrdinaryUser.h"
#include "support/ParamFixtures.h"
#include "support/ScratchMount.h"
#include "support/SpecialFiles.h"
#include "support/TestRows.h"
#include "config/Settings.h"
#include "app/TForm1.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "params/SelectEntry.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"
#include "MainWindowParamsFixture.h"

namespace {

// The title of the program's own error boxes. Tests use it to tell these boxes apart from the
// German "Warnung" and "Fehler" boxes, for example when the system refuses a file.
const QString kBoxTitle = QStringLiteral("Parlix PC Software");

// Three entries (a heading among them), comments and a memo; values as a file holds them.
const QByteArray kSmallSet = Crlf({"AB 101 NADELPOSITION;  360;    0;    7", "AB .   ANTRIEB;     ;     ;",
                                   "AB 102 SOFTSTART;   ON;  OFF;  OFF", "MX-2000 V1.3", "#", "k1", "",
                                   "k3", "#end", "%", "Zeile 1", "Zeile 2", "%end"});

// Adds nothing: each test gets ParamWindowTest's new window, data root and empty dialog script.
class FileCommandsTest : public ParamWindowTest {};

// Parameter 500 is given a comment before the open. This shows that an open clears comment slots
// the file never reaches, not only the ones it reads.
TEST_F(FileCommandsTest, OpenFillsTableGridStatusAndMemo) {
  form->Set.ParKommentar[500] = "from before";
  const QString path = place("MX2000.PAR", kSmallSet);
  open(path);

  // One logged request means the open asked for the path and then no other question or warning.
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].type, dialogs::Request::OpenFile);
  EXPECT_EQ(dialogs::Log()[0].directory, folder());
  EXPECT_EQ(dialogs::Log()[0].filter, "*");

  EXPECT_TRUE(form->Set.FileLoaded);
  EXPECT_EQ(form->Set.ListEnd, 5);
  EXPECT_EQ(form->Set.ParPrefix[1], "AB ");
  // Fields are kept as the file holds them, padding included. In "AB 101 NADELPOSITION;  360;
  // 0;    7" the fields after the function text are max, min and value.
  EXPECT_EQ(form->Set.ParMax[1], "  360");
  EXPECT_EQ(form->Set.ParWert[1], "    7");
  EXPECT_EQ(form->Set.ParKommentar[1], "k1");
  EXPECT_EQ(form->Set.ParKommentar[3], "k3");
  EXPECT_TRUE(form->Set.ParKommentar[500].isEmpty());

  // Row 0 plus one row per entry; the heading entry gets a row too.
  EXPECT_EQ(form->StringGrid1->RowCount(), 4);
  // The columns are number, value, function text and limits. The limits show min before max: "
  // 0 /   360" comes from min "    0" and max "  360".
  EXPECT_EQ(gridRow(1), (std::vector<QString>{"101", "    7", " NADELPOSITION", "    0 /   360"}));
  EXPECT_EQ(gridRow(2), (std::vector<QString>{".  ", "", " ANTRIEB", "      /      "}));
  EXPECT_EQ(gridRow(3), (std::vector<QString>{"102", "  OFF", " SOFTSTART", "  OFF /    ON"}));
  EXPECT_EQ(form->Control->text(), "MX-2000 V1.3");
  EXPECT_EQ(form->AktFile->text(), path);
  EXPECT_EQ(memoText(), "Zeile 1\nZeile 2");
  // After an open, the memo's first character is selected.
  EXPECT_EQ(form->Memo->textCursor().selectedText(), "Z");

  // The open leaves the first entry row current, with focus on the grid, so arrow keys move
  // through the rows at once.
  EXPECT_EQ(form->StringGrid1->Row(), 1);
  EXPECT_TRUE(form->StringGrid1->hasFocus());
}

// Changing rows loads the current entry's number, limits and comment into the fields above the
// grid. It also picks the value field's input mask from the kind of entry.
TEST_F(FileCommandsTest, SelectingARowSetsUpTheEditStrip) {
  open(place("MX2000.PAR", kSmallSet));
  // Row 1 after the open: number, limits, comment; empty value field for digits.
  EXPECT_EQ(form->AktParNum->text(), "101");
  EXPECT_EQ(form->AktParMin->text(), "    0 /   360");
  EXPECT_EQ(form->KundeParam->text(), "k1");
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  EXPECT_EQ(form->AktParWert->inputMask(), kNumericMask);
  EXPECT_FALSE(form->Entry.OnOffParam);
  EXPECT_EQ(form->Entry.PrevValueText, "    7");

  // A switch row takes letters; its value cell is remembered.
  form->AktParWert->setText("12");
  form->StringGrid1->SetRow(3);
  EXPECT_TRUE(form->Entry.OnOffParam);
  EXPECT_EQ(form->Entry.PrevValueText, "  OFF");
  EXPECT_EQ(form->AktParWert->inputMask(), kSwitchMask);
  EXPECT_TRUE(form->AktParWert->text().isEmpty());
  EXPECT_EQ(form->KundeParam->text(), "k3");
  EXPECT_EQ(form->AktParNum->text(), "102");

  // A heading row empties the strip.
  form->StringGrid1->SetRow(2);
  EXPECT_TRUE(form->AktParNum->text().isEmpty());
  EXPECT_TRUE(form->AktParMin->text().isEmpty());
  EXPECT_TRUE(form->KundeParam->text().isEmpty());

  // Opening again while row 1 is current still sets the strip up anew.
  form->StringGrid1->SetRow(1);
  // The current row stays 1 across the open. So "typed" is replaced only if the open loads the
  // strip itself, not just when the row changes.
  form->KundeParam->setText("typed");
  open(place("MX2000.PAR", kSmallSet));
  EXPECT_EQ(form->KundeParam->text(), "k1");
  EXPECT_EQ(form->AktParNum->text(), "101");
}

// An older layout uses "*" as the marker, and the single line after it is the whole memo; "rest"
// is not shown. This layout has no comment block, so ParKommentar[1] stays empty.
TEST_F(FileCommandsTest, OlderLayoutShowsItsOneMemoLine) {
  open(place("OLD.PAR", Crlf({"   001 A\x84;9;0;    1", "CTRL", "*", "ganzes Memo \x81", "rest"})));
  EXPECT_TRUE(form->Set.FileLoaded);
  EXPECT_EQ(memoText(), QString::fromUtf8("ganzes Memo ü"));
  // The function text is everything from the seventh character up to the first ";": three prefix
  // characters, three number characters, then " A" and a code page 850 letter.
  EXPECT_EQ(form->StringGrid1->Cells(2, 1), QString::fromUtf8(" Aä"));
  EXPECT_TRUE(form->Set.ParKommentar[1].isEmpty());
}

TEST_F(FileCommandsTest, StoreThenOpenKeepsEveryByte) {
  // Every byte value in function texts (but the ";" that ends them), comments, the control
  // line and the memo, but the LF that ends a line; a CR alone in comments and memo, where
  // it can hide no parameter. Written as the program writes.
  ParamFile set;
  set.entries = {{"AB ", "001", " " + AllBytesExcept(";\r\n"), "  360", "    0", "  180"},
                 {"AB ", ".  ", " GRUPPE", "     ", "     ", ""},
                 {"\x80\xff ", "002", AllBytesExcept(";\r\n") + " ", "#001", "   \xa0", "   ON"},
                 {"ZZ ", "999", " LETZTER", "65535", "    1", "65535"}};
  set.control = "STEUERUNG " + AllBytesExcept("\r\n");
  set.comments = {AllBytesExcept("\n"), "", "\xff\xa0 ", "letzter"};
  set.memo = {AllBytesExcept("\n"), "", "\r", " \xa0\t", "letzte"};
  // WriteParamFile gives the reference bytes. The program's store must reproduce them exactly from
  // the opened set.
  const QByteArray original = WriteParamFile(set);
  const QString first = place("ALL.PAR", original);
  open(first);
  ASSERT_TRUE(form->Set.FileLoaded);

  const QString second = folder() + "ALL2.PAR";
  store(second);
  EXPECT_EQ(FileBytes(second), original);
  // After a store, the file field names the file just written.
  EXPECT_EQ(form->AktFile->text(), second);

  // Read back into the table: the same set.
  for (int i = 1; i <= 4; ++i) form->Set.ParKommentar[i] = "changed";
  script.pushPath(second);
  script.pushButton(0);  // Ja: the changed comments go
  // Changing the comments in memory before reopening checks that the comments come back from the
  // file, not from what the set still held.
  form->SpeedButton6->click();
  ASSERT_TRUE(form->Set.FileLoaded);
  for (int i = 1; i <= 4; ++i) {
    const ParamEntry& e = set.entries[i - 1];
    EXPECT_EQ((ParamEntry{form->Set.ParPrefix[i], form->Set.ParNum[i], form->Set.ParFunktion[i], form->Set.ParMax[i], form->Set.ParMin[i], form->Set.ParWert[i]}), e);
    EXPECT_EQ(form->Set.ParKommentar[i], set.comments[i - 1]);
  }
  // Encoding the shown control text back to code page 850 must give the written bytes. So decoding
  // and encoding lose nothing for every byte but CR and LF.
  EXPECT_EQ(platform::EncodeCp850(form->Control->text()), set.control);
}

TEST_F(FileCommandsTest, StoreTakesValuesFromTheGridAndTheMemoByParagraph) {
  open(place("SET.PAR", kSmallSet));
  form->StringGrid1->SetCells(1, 1, "  123");
  form->StringGrid1->SetCells(1, 3, "  ON");
  // A long paragraph stays one line however the memo wraps it; "%end" is made safe; a
  // character code page 850 lacks becomes "?".
  const QString longLine = QString("NADEL ").repeated(60);
  form->Memo->setPlainText(longLine + QString::fromUtf8("\n%end\n€ ü"));
  const QString path = folder() + "NEU.PAR";
  store(path);
  // The expected bytes are in the golden file, including how "%end", "€" and the long paragraph
  // are written.
  EXPECT_TRUE(MatchesGolden("params/golden/store-from-window.par", FileBytes(path)));
  EXPECT_EQ(form->Set.ParWert[1], "  123");
  EXPECT_EQ(form->Set.ParWert[3], "  ON");
}

// An empty path from the dialog counts as a cancel.
TEST_F(FileCommandsTest, CancellingOpenChangesNothing) {
  const QString path = place("SET.PAR", kSmallSet);
  open(path);
  form->StringGrid1->SetRow(3);
  const Snapshot before = snapshot();
  script.pushPath(QString());
  form->SpeedButton6->click();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(form->KundeParam->text(), "k3");
  // After the cancel, focus goes back to the grid and the comment field still shows row 3's
  // comment.
  EXPECT_TRUE(form->StringGrid1->hasFocus());
  // The next store writes the comments as they were.
  store(folder() + "AFTER.PAR");
  // The store gives back the original bytes, which proves the cancelled open left every comment
  // and value in place.
  EXPECT_EQ(FileBytes(folder() + "AFTER.PAR"), kSmallSet);
}

TEST_F(FileCommandsTest, RejectedFileWarnsWithItsReasonAndChangesNothing) {
  QByteArrayList noMarker;
  for (int i = 0; i < 998; ++i) noMarker << "   001 A;9;0;    1";
  const std::pair<QByteArray, QString> files[] = {
      {Crlf(noMarker + QByteArrayList{"#"}), "no line beginning with # or * within the first 998 lines"},
      {Crlf(noMarker), "no line beginning with # or * within the first 998 lines"},
      {Crlf({"#", "#end"}), "no control line before the marker line"},
      {Crlf({"CTRL", "#", "#end"}), "no parameter line before the control line"},
      {Crlf({"   001 A;9;0;    1", "   002 A;9    1", "C", "#", "#end"}),
       "line 2 is not a parameter line (fields or separators missing)"},
      {Crlf({"   001A;12345;1;", "C", "#", "#end"}),
       "line 1 is not a parameter line (fields or separators missing)"},
      {Crlf({"   001 A;9;0;    1", "C", "#", "k"}), "the comment block has no line #end"},
      {Crlf({"   001 A;9;0;    1", "C", "#", "#end", "%", "m"}), "the memo block has no line %end"},
      {"   001 A;9;0;    1\r   002 A;9;0;    2\r\nC\r\n#\r\n#end\r\n",
       "line 1 holds a CR without LF, which would hide a line inside it"},
      {Crlf({"   001 A;9;0;    1", "   A2B A;9;0;    1", "C", "#", "#end"}),
       "line 2: the parameter number \"A2B\" is neither three digits nor \".  \""},
      {"\xEF\xBB\xBF" + Crlf({"   001 A;9;0;    1", "C", "#", "#end"}),
       "line 1 begins with a UTF-8 byte order mark; a parameter file is code page 850 text without one"},
  };
  // A loaded set with row 3 current. Every refused file must leave the snapshot exactly as it is
  // here.
  open(place("SET.PAR", kSmallSet));
  form->StringGrid1->SetRow(3);
  const Snapshot before = snapshot();
  int n = 0;
  for (const auto& [bytes, reason] : files) {
    SCOPED_TRACE(n);
    const QString path = place(QString("BAD%1.PAR").arg(n++), bytes);
    dialogs::ClearLog();
    script.pushPath(path);
    // Button 0 answers the warning. Log entry 0 is the open dialog and entry 1 is the warning,
    // whose detail gives the reason.
    script.pushButton(0);
    form->SpeedButton6->click();
    ASSERT_EQ(dialogs::Log().size(), 2u);
    EXPECT_EQ(dialogs::Log()[1].title, "Warnung");
    EXPECT_EQ(dialogs::Log()[1].text, QString::fromUtf8("FILE KANN NICHT GEÖFFNET WERDEN!"));
    EXPECT_EQ(dialogs::Log()[1].detail, reason);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(form->StringGrid1->hasFocus());
  }
  // The set is still loaded: values read in meanwhile can be stored.
  form->StringGrid1->SetCells(1, 1, "  222");
  store(folder() + "AFTER.PAR");
  EXPECT_TRUE(FileBytes(folder() + "AFTER.PAR").startsWith("AB 101 NADELPOSITION;  360;    0;  222\r\n"));
}

// A pipe chosen in the open dialog is refused at once instead of holding the window.
TEST_F(FileCommandsTest, PipeIsRefusedWithoutWaiting) {
  const QString pipe = folder() + "PIPE.PAR";
  ASSERT_TRUE(QDir().mkpath(folder()));
  // Mode 0600 makes a FIFO with no writer. Opening such a FIFO for reading blocks until a writer
  // comes, so the open must check the file type before reading.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  script.pushPath(pipe);
  script.pushButton(0);
  form->SpeedButton6->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].title, kBoxTitle);
  EXPECT_EQ(dialogs::Log()[1].text, "Not a regular file (a device, a pipe or a socket)");
  // The fixture starts with no set, and a refused open does not load one.
  EXPECT_FALSE(form->Set.FileLoaded);
}

TEST_F(FileCommandsTest, MissingFileReportsTheSystemReason) {
  script.pushPath(folder() + "FEHLT.PAR");
  script.pushButton(0);
  form->SpeedButton6->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].title, kBoxTitle);
  // The message carries the system's reason for the failed open, and the file field stays empty.
  EXPECT_TRUE(dialogs::Log()[1].text.contains("No such file")) << dialogs::Log()[1].text.toStdString();
  EXPECT_FALSE(form->Set.FileLoaded);
  EXPECT_TRUE(form->AktFile->text().isEmpty());
}

// Storing with nothing loaded is refused before the save dialog. The log holds only the error box.
TEST_F(FileCommandsTest, StoreWithoutALoadedFileIsRefused) {
  script.pushButton(0);
  form->SpeedButton7->click();
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].title, "Fehler");
  EXPECT_EQ(dialogs::Log()[0].text, QString::fromUtf8("KEINE DATEI GELADEN!"));
}

TEST_F(FileCommandsTest, OverwriteIsAskedInGerman) {
  open(place("SET.PAR", kSmallSet));
  const QString path = place("ALT.PAR", "ALTE DATEI\r\n");
  form->StringGrid1->SetCells(1, 1, "  222");
  dialogs::ClearLog();
  // Answer 1 is Nein. The old file keeps its bytes, and ParWert[1] stays "    7" although the grid
  // shows "  222". So grid values reach the set only when a write goes ahead.
  store(path, 1);  // Nein
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].text,
            QString::fromUtf8("Die Datei") + path + QString::fromUtf8(" existiert bereits. Überschreiben?"));
  EXPECT_EQ(dialogs::Log()[1].buttons, (QStringList{"&Ja", "&Nein"}));
  EXPECT_EQ(FileBytes(path), "ALTE DATEI\r\n");
  EXPECT_EQ(form->Set.ParWert[1], "    7");
  EXPECT_EQ(form->AktFile->text(), folder() + "SET.PAR");

  // The dialog proposes the previous choice; Ja writes.
  store(path, 0);
  // Log entry 2 is the second save dialog. It starts at the path chosen before, even though that
  // store was refused.
  EXPECT_EQ(dialogs::Log()[2].directory, path);
  EXPECT_TRUE(FileBytes(path).startsWith("AB 101 NADELPOSITION;  360;    0;  222\r\n"));
}

TEST_F(FileCommandsTest, StoreIntoAFolderThatCannotBeWrittenKeepsTheOldFile) {
  open(place("SET.PAR", kSmallSet));
  // Root passes every permission check, so it gets a read-only file system instead.
  std::unique_ptr<ScratchMount> fs;
  QTemporaryDir plain;
  QString path = plain.filePath("SET.PAR");
  // Running as root, the file goes on a 64 KiB scratch file system, remounted read-only after the
  // old file is written. The test is skipped if the mount cannot be made.
  if (::geteuid() == 0) {
    fs = std::make_unique<ScratchMount>("size=64k");
    if (!fs->mounted()) GTEST_SKIP() << fs->why();
    path = fs->file("SET.PAR");
  }
  ASSERT_TRUE(PutFile(path, "ALTE DATEI\r\n"));
  if (fs) {
    ASSERT_TRUE(fs->remountReadOnly());
  } else {
    // Otherwise the file is read-only and the folder is read and search only. Neither replacing
    // the file nor creating a new one beside it is allowed.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(plain.path(), QFile::ReadOwner | QFile::ExeOwner));
  }

  dialogs::ClearLog();
  script.pushPath(path);
  script.pushButton(0);  // Ja
  script.pushButton(0);  // OK to the error
  form->SpeedButton7->click();
  // Three entries: save dialog, overwrite question, error box. The set stays loaded and the file
  // field keeps the opened file.
  ASSERT_EQ(dialogs::Log().size(), 3u);
  EXPECT_EQ(dialogs::Log()[2].title, kBoxTitle);
  EXPECT_FALSE(dialogs::Log()[2].text.isEmpty());
  EXPECT_EQ(FileBytes(path), "ALTE DATEI\r\n");
  EXPECT_TRUE(form->Set.FileLoaded);
  EXPECT_EQ(form->AktFile->text(), folder() + "SET.PAR");
  // Puts write permission back so QTemporaryDir can remove the folder when it goes out of scope.
  QFile::setPermissions(plain.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct SpecialFileRow : NamedRow {
  // Picks which special node MakeSpecialFile creates.
  SpecialFile kind;
};

class StoreOverWhatIsNoFile : public FileCommandsTest, public testing::WithParamInterface<SpecialFileRow> {};

// The store button never replaces what is no file (root may replace a device node): the
// error box names why before any question, the node stays, the set stays the one loaded.
TEST_P(StoreOverWhatIsNoFile, IsRefused) {
  const SpecialFile kind = GetParam().kind;
  open(place("SET.PAR", kSmallSet));
  const QString node = folder() + SpecialFileName(kind);
  std::string why;
  // The test is skipped, with MakeSpecialFile's reason, where the node cannot be made.
  if (!MakeSpecialFile(node, kind, &why)) GTEST_SKIP() << why;
  struct stat before {};
  // The node's stat is taken before the click so SameNode can compare it afterwards; a removed or
  // replaced node would differ.
  ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &before), 0);
  dialogs::ClearLog();
  script.pushPath(node);
  // Only one button is pushed because the error box comes before any overwrite question. The log
  // holds just the save dialog and that box.
  script.pushButton(0);  // OK to the error
  form->SpeedButton7->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].title, kBoxTitle);
  EXPECT_EQ(dialogs::Log()[1].text, "Not a regular file (a device, a pipe or a socket)");
  EXPECT_TRUE(SameNode(node, before));
  EXPECT_EQ(form->AktFile->text(), folder() + "SET.PAR");
}

INSTANTIATE_TEST_SUITE_P(, StoreOverWhatIsNoFile,
                         testing::Values(SpecialFileRow{"Fifo", SpecialFile::Fifo},
                                         SpecialFileRow{"Device", SpecialFile::Device}),
                         RowName());

struct MemoRow : NamedRow {
  // The number of memo paragraphs; stored says whether the file may be written.
  int memoLines;
  bool stored;
};

class StoreOfALongSet : public FileCommandsTest, public testing::WithParamInterface<MemoRow> {};

// A memo so long that the file would pass the 2000 lines the format holds is not stored:
// such a file could not be opened again. 3 parameter lines, control, "#", 3 comments,
// "#end", "%", "%end": 1989 memo lines fit.
TEST_P(StoreOfALongSet, StopsAtTheLinesAFileHolds) {
  const MemoRow& row = GetParam();
  open(place("SET.PAR", kSmallSet));
  // n copies of "Zeile" joined by LF give exactly n memo paragraphs.
  form->Memo->setPlainText(QStringList(row.memoLines, "Zeile").join('\n'));
  const QString path = folder() + "LONG.PAR";
  dialogs::ClearLog();
  script.pushPath(path);
  if (!row.stored) script.pushButton(0);  // OK to the error
  form->SpeedButton7->click();
  if (row.stored) {
    EXPECT_EQ(dialogs::Log().size(), 1u);
    // 3 + 1 + 1 + 3 + 1 + 1 + 1989 + 1 = 2000 lines, each ending in CRLF, so the CRLF count equals
    // the line count.
    EXPECT_EQ(FileBytes(path).count("\r\n"), 2000);
    return;
  }
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[1].text.toStdString(),
            "The set would take 2001 lines, and a parameter file holds at most 2000: the memo may have 1989 lines.");
  // A refused store creates no file at all.
  EXPECT_FALSE(QFile::exists(path));
}

INSTANTIATE_TEST_SUITE_P(, StoreOfALongSet,
                         testing::Values(MemoRow{"Lines2000AreStored", 1989, true},
                                         MemoRow{"Lines2001AreRefused", 1990, false}),
                         RowName());

struct ExistingFileRow : NamedRow {
  // Whether the existing file carries write permission for everyone.
  bool writable;
};

class StoreInAFolderThatRefusesNewFiles : public FileCommandsTest,
                                          public testing::WithParamInterface<ExistingFileRow> {};

// Met as an ordinary user: the folder refuses new files, so the set is written into the
// existing file where it lies, if that file may be written.
TEST_P(StoreInAFolderThatRefusesNewFiles, OverwritesAWritableFile) {
  const bool fileWritable = GetParam().writable;
  open(place("SET.PAR", kSmallSet));
  form->StringGrid1->SetCells(1, 1, "  222");
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  const QFile::Permissions writable =
      readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  QTemporaryDir dir;
  const QString path = dir.filePath("ALT.PAR");
  ASSERT_TRUE(PutFile(path, "ALTE DATEI\r\n"));
  ASSERT_TRUE(QFile::setPermissions(path, fileWritable ? writable : readOnly));
  // The folder may be read and searched but not written, so no new file can be created in it. Only
  // writing into the existing file in place is left.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly | QFile::ExeOwner | QFile::ExeGroup |
                                                    QFile::ExeOther));
  dialogs::ClearLog();
  script.pushPath(path);
  script.pushButton(0);  // Ja
  if (!fileWritable) script.pushButton(0);  // OK to the error
  {
    // The click runs under AsOrdinaryUser, whose scope ends at the closing brace before the
    // checks.
    AsOrdinaryUser user;
    form->SpeedButton7->click();
  }
  if (fileWritable) {
    EXPECT_EQ(dialogs::Log().size(), 2u);
    EXPECT_TRUE(FileBytes(path).startsWith("AB 101 NADELPOSITION;  360;    0;  222\r\n"));
    // The size matches kSmallSet because "    7" became "  222", which has the same width. The
    // file was rewritten in place with no bytes left over.
    EXPECT_EQ(FileBytes(path).size(), kSmallSet.size());
    EXPECT_EQ(form->AktFile->text(), path);
  } else {
    ASSERT_EQ(dialogs::Log().size(), 3u);
    EXPECT_EQ(dialogs::Log()[2].title, kBoxTitle);
    EXPECT_TRUE(dialogs::Log()[2].text.contains("ermission")) << dialogs::Log()[2].text.toStdString();
    EXPECT_EQ(FileBytes(path), "ALTE DATEI\r\n");
    // A refused store does not move the file field to the path chosen.
    EXPECT_NE(form->AktFile->text(), path);
  }
  // Puts write permission back so QTemporaryDir can remove the folder.
  QFile::setPermissions(dir.path(), writable | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(, StoreInAFolderThatRefusesNewFiles,
                         testing::Values(ExistingFileRow{"WritableFile", true}, ExistingFileRow{"ReadOnlyFile", false}),
                         RowName());

// Comments of 128 characters, moved in and out of the comment field by mouse, must come back
// whole. ParKommentar holds the raw bytes and the field holds the decoded text; storing gives back
// the opened bytes.
TEST_F(FileCommandsTest, LongCommentIsShownWholeAndKeptThroughSelection) {
  // Comments of 128 characters on entries 1 and 3, code page 850 letters among them.
  const QByteArray long1 = QByteArray("N\x84HTE L\x84NGER ALS SECHZIG ZEICHEN ").repeated(5).left(128);
  // The literal is split after \x9a because a hex escape takes every following hex digit, and the
  // next letter is F.
  const QByteArray long3 = QByteArray("SPANNUNG GEPR\x9a" "FT, FADEN GEWECHSELT ").repeated(5).left(128);
  const QByteArray bytes = Crlf({"AB 101 NADELPOSITION;  360;    0;    7", "AB .   ANTRIEB;     ;     ;",
                                 "AB 102 SOFTSTART;   ON;  OFF;  OFF", "MX-2000 V1.3", "#", long1, "",
                                 long3, "#end", "%", "Zeile 1", "%end"});
  open(place("LONG.PAR", bytes));
  EXPECT_EQ(form->KundeParam->text(), platform::DecodeCp850(long1));
  // In and out of the comment field, from row to row, by mouse.
  for (const int row : {3, 2, 1, 3, 1}) {
    clickInto(form->KundeParam);
    ASSERT_TRUE(form->KundeParam->hasFocus());
    clickRow(row);
    ASSERT_EQ(form->StringGrid1->Row(), row);
    // Row 2 is the heading, so its comment field is empty; leaving it must not put text into the
    // heading's comment.
    EXPECT_EQ(form->KundeParam->text(), platform::DecodeCp850(row == 1 ? long1 : row == 3 ? long3 : ""));
  }
  EXPECT_EQ(form->Set.ParKommentar[1], long1);
  EXPECT_EQ(form->Set.ParKommentar[3], long3);
  store(folder() + "LONG2.PAR");
  EXPECT_EQ(FileBytes(folder() + "LONG2.PAR"), bytes);
}

}  // namespace
