#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Every text of the user interface in the five languages (1 German, 2 English, 3 French,
// 4 Italian, 5 Spanish). Pure data and slot assignment; the windows put the texts on
// their controls. For a language outside 1..5 every function here gives nothing
// (nullptr, empty list) or changes nothing.
namespace i18n {

// True for the five languages 1..5.
bool IsLanguage(int lang);

// Main window captions and hints. The same text is caption and hint of SpeedButton6..9.
struct MainWindowTexts {
  QString openFile;        // SpeedButton6
  QString storeFile;       // SpeedButton7
  QString print;           // SpeedButton8
  QString options;         // SpeedButton9
  QString homepageHint;    // SpeedButton10 hint
  QString newFilesHint;    // SpeedButton11 hint
  QString newFilesCaption; // SpeedButton11 caption
  QString gridHint;        // StringGrid1
  QString memoHint;        // Memo
  QString valueHint;       // AktParWert
  QString commentHint;     // KundeParam
  QString controlHint;     // Control
  QString fileHint;        // AktFile
  QString writeAllHint;    // SpeedButton1
  QString writeOneHint;    // SpeedButton2
  QString readAllHint;     // SpeedButton3
  QString readOneHint;     // SpeedButton4
  QString compareHint;     // SpeedButton5
  QString controlGroup;    // GroupBox1
  QString fileGroup;       // GroupBox2
  QString memoGroup;       // GroupBox3
};

// Start-up forms, or the options-dialog forms where they differ. nullptr outside 1..5.
const MainWindowTexts* MainTexts(int lang, bool optionsForm);

// The design texts the windows carry before any language is applied. In the design,
// SpeedButton6..9 carry their text as caption only: their hints (and those of
// SpeedButton1..5) are empty.
const MainWindowTexts& DesignMainTexts();

// Grid header row, columns 0..3, as shown on screen (Unicode). Empty outside 1..5.
// The grid draws with an OEM font, so the bytes behind these are code page 850.
QStringList GridHeader(int lang);
// The same header as code page 850 bytes ("Paramètre" holds 0x8A). Empty outside 1..5.
QList<QByteArray> GridHeaderCp850(int lang);

// Options dialog: caption, language frame, port frame. Empty strings outside 1..5.
struct OptionsTexts { QString caption, languageFrame, portFrame; };
OptionsTexts OptionsDialogTexts(int lang);
// "OPTIONEN", "SPRACHEINSTELLUNG", "RadioGroup2".
OptionsTexts DesignOptionsTexts();

// Options dialog, beside the port frame: the frame of serial adapters, the heading of the
// list of devices present, the button that binds the chosen device to the marked COM number
// (%1: that number), the button that looks again, the list's line when nothing is there,
// the heading of a device server's address, and the button that binds the address (%1 as
// before). Empty strings outside 1..5.
struct AdapterTexts { QString frame, present, bind, refresh, none, network, bindAddress; };
AdapterTexts OptionsAdapterTexts(int lang);

// Print dialog: caption, "with memo", "without memo", "memo only" (RadioButton1..3).
struct PrintTexts { QString caption, withMemo, withoutMemo, memoOnly; };
PrintTexts PrintDialogTexts(int lang);
// "Form4", "RadioButton1", "RadioButton2", "RadioButton3"; the frame's design caption is
// DesignPrintFrame().
PrintTexts DesignPrintTexts();
QString DesignPrintFrame();

// Transfer window caption in language lang; empty outside 1..5.
QString TransferCaption(int lang);
// "DATENÜBERTRAGUNG".
QString DesignTransferCaption();
// Status line of the transfer window when a command was cut short (Escape, a port error),
// in the manner of TxtTransferDone; empty outside 1..5.
QString TransferStoppedText(int lang);
// The line under it: how far the command came. "%1 VON %2 PARAMETERN GESCHRIEBEN" for
// done = %1 of total = %2 (the singular form for a total of one); empty outside 1..5.
enum class CountWord { Written, Read, Compared };
QString TransferCountText(int lang, CountWord word, int done, int total);
// The line under it naming the row whose write frame went out unanswered (the control may
// hold its value): "PARAMETER 105 KANN DIE STEUERUNG ERREICHT HABEN"; empty outside 1..5.
QString RowInFlightText(int lang, const QString& num);
// Error box text: the control answers as a dialect-2 control where the file's control line
// names dialect 1 (QM50, QM52), or (`undecided`) no reply told which; nothing was written
// (`writes`) or stored. Empty outside 1..5.
QString DialectMismatchText(int lang, bool undecided, bool writes);

// The buttons under the transfer window's result list after a compare with differences:
// mark every difference, write the marked rows to the control, take the control's values of
// the marked rows into the PC. Captions and hints; empty outside 1..5.
// linkChanged: the status line once the link has changed since the compare (another port,
// the link reset), so that its differences can no longer be applied.
struct ApplyTexts { QString markAll, markAllHint, write, writeHint, take, takeHint, linkChanged; };
ApplyTexts CompareApplyTexts(int lang);

// What the main window says of rows changed since the set was opened or stored: the count
// beside the file name, and the questions before opening another file or quitting would
// throw them away. "%1" stands for the number of changed rows. Empty outside 1..5.
struct ChangedRowsTexts { QString count, discardOnOpen, discardOnQuit; };
ChangedRowsTexts ChangedRowsTextsOf(int lang);

struct Texts;

// Fill the text slots of `texts`: all 27 of messages and print words (start-up forms); the
// 16 the options dialog sets (options-dialog forms); the three transfer status slots.
void AssignStartSlots(Texts& texts, int lang);
void AssignOptionsSlots(Texts& texts, int lang);
// TxtCannotOpenFile and the eleven print words (TxtParamList, TxtPage..TxtMemo), which have
// one form each; a language chosen in the options dialog sets them with its 16.
void AssignFileAndPrintWordSlots(Texts& texts, int lang);
void AssignTransferSlots(Texts& texts, int lang);

// Caption of the options dialog's language buttons, index 1..5; empty otherwise.
QString LanguageButtonCaption(int lang);

}  // namespace i18n
