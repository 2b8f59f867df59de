// Scripted exchanges with the transfer engine: what it sends, what the control answers, when
// the timer fires, and what the window shows in the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "EngineRig.h"

namespace {

// One action of a script. Only Sent and Answer use bytes: Sent holds the frame the engine must
// have sent at this place, Answer holds the bytes handed to the engine as if they came from the
// control.
struct Step {
  // Start starts the case's command, Tick fires the engine's timer once, Ok clicks OK and requires
  // the window to offer it, Close closes the window, and Unplug and Replug switch the rig's port
  // between gone and present.
  enum Kind { Start, Sent, Answer, Tick, Ok, Close, Unplug, Replug } kind;
  QByteArray bytes;
};
Step Start() { return {Step::Start, {}}; }
Step Sent(const QByteArray& frame) { return {Step::Sent, frame}; }
// A string literal picks this overload and is read as hex text, while W, R and Value already give
// decoded bytes and go to the QByteArray overload.
Step Sent(const char* hex) { return {Step::Sent, Hex(hex)}; }
Step Answer(const QByteArray& bytes) { return {Step::Answer, bytes}; }
// kAck, kNak, kAccept and kRefuse1 are hex text, so they reach the engine through this overload
// after Hex decodes them.
Step Answer(const char* hex) { return {Step::Answer, Hex(hex)}; }
Step Tick() { return {Step::Tick, {}}; }
Step Ok() { return {Step::Ok, {}}; }
Step Close() { return {Step::Close, {}}; }
Step Unplug() { return {Step::Unplug, {}}; }
Step Replug() { return {Step::Replug, {}}; }

// The frames of these scripts as they are on the wire, worked out by hand from the frame
// tables (requests) and as a control of each dialect answers (value replies): the program's
// own frame builder is not their oracle.
const std::map<std::tuple<char, int, std::string, int>, const char*> kFrames = {
    {{'R', 0, "100", 0}, "01 F0 02 50 31 30 30 05"},
    {{'R', 0, "101", 0}, "01 F0 02 50 31 30 31 05"},
    {{'R', 0, "102", 0}, "01 F0 02 50 31 30 32 05"},
    {{'R', 0, "200", 0}, "01 F0 02 50 32 30 30 05"},
    {{'R', 1, "100", 0}, "01 F0 02 50 46 46 31 30 30 05"},
    {{'R', 1, "101", 0}, "01 F0 02 50 46 46 31 30 31 05"},
    {{'R', 2, "100", 0}, "01 F0 02 50 46 46 31 30 30 05"},
    {{'R', 2, "101", 0}, "01 F0 02 50 46 46 31 30 31 05"},
    {{'R', 2, "300", 0}, "01 F0 02 50 46 46 33 30 30 05"},
    {{'W', 0, "100", 25}, "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
    {{'W', 0, "101", 7}, "01 F0 02 50 31 30 31 3D 30 37 03 AB"},
    {{'W', 0, "104", 25}, "01 F0 02 50 31 30 34 3D 31 39 03 A1"},
    {{'W', 1, "100", 25}, "01 F0 02 50 46 46 31 30 30 3D 31 39 03 A5"},
    {{'W', 1, "101", 7}, "01 F0 02 50 46 46 31 30 31 3D 30 37 03 AB"},
    {{'W', 2, "100", 25}, "01 F0 02 50 46 46 31 30 30 3D 30 30 31 39 03 A5"},
    {{'W', 2, "101", 7}, "01 F0 02 50 46 46 31 30 31 3D 30 30 30 37 03 AB"},
    {{'V', 0, "100", 1}, "01 F0 02 50 31 30 30 3D 30 31 03 AC"},
    {{'V', 0, "100", 25}, "01 F0 02 50 31 30 30 3D 31 39 03 A5"},
    {{'V', 0, "100", 30}, "01 F0 02 50 31 30 30 3D 31 45 03 D9"},
    {{'V', 0, "101", 1}, "01 F0 02 50 31 30 31 3D 30 31 03 AD"},
    {{'V', 0, "101", 9}, "01 F0 02 50 31 30 31 3D 30 39 03 A5"},
    {{'V', 0, "102", 2}, "01 F0 02 50 31 30 32 3D 30 32 03 AD"},
    {{'V', 0, "200", 1}, "01 F0 02 50 32 30 30 3D 30 31 03 AF"},
    {{'V', 1, "100", 25}, "01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA"},
    {{'V', 1, "100", 30}, "01 FF 02 50 46 46 31 30 30 3D 31 45 03 D6"},
    {{'V', 1, "100", 5}, "01 FF 02 50 46 46 31 30 30 3D 30 35 03 A7"},
    {{'V', 1, "101", 7}, "01 FF 02 50 46 46 31 30 31 3D 30 37 03 A4"},
    {{'V', 1, "101", 8}, "01 FF 02 50 46 46 31 30 31 3D 30 38 03 AB"},
    {{'V', 2, "100", 44}, "01 FF 02 50 46 46 31 30 30 3D 32 43 03 D3"},
    {{'V', 2, "300", 120}, "01 FF 02 50 46 46 33 30 30 3D 37 38 03 AF"},
};

// Looks up a frame by what it is ('R' request, 'W' write, 'V' value reply), dialect, number and
// value. Reads are keyed with value 0.
QByteArray Frame(char what, int kind, const char* num, int value) {
  const auto found = kFrames.find({what, kind, num, value});
  // A missing key is a non-fatal failure that gives an empty frame. The script step that uses it
  // then fails too, but the rest of the case still runs and reports.
  if (found == kFrames.end()) {
    ADD_FAILURE() << "no frame " << what << kind << " " << num << " " << value << " in the table";
    return {};
  }
  return Hex(found->second);
}
QByteArray W(int kind, const char* num, int value) { return Frame('W', kind, num, value); }
// Passes 0 as the value, which is how every read request is keyed in kFrames.
QByteArray R(int kind, const char* num) { return Frame('R', kind, num, 0); }
QByteArray Value(int kind, const char* num, int value) { return Frame('V', kind, num, value); }
// These four constants are hex text, so the Answer(const char*) overload decodes them; Refuse2
// builds its frame as bytes directly.
const char* const kAck = "F0 06";
const char* const kNak = "F0 15";
const char* const kAccept = "01 FF 02 24";
const char* const kRefuse1 = "01 FF 02 25";
// Dialect-2 refusal with error number e (0..9999 as four decimal digits).
QByteArray Refuse2(int e) {
  // The error number goes out as decimal ASCII, padded with leading zeros to four digits, then a
  // 0x03 byte. For e = 10 that is "0010", so the whole frame is 6 + 4 + 1 = 11 bytes, which is why
  // a case splits the refusal after its tenth byte. rightJustified does not truncate, so a number
  // above 9999 would add digits.
  return Hex("01 FF 02 25 46 46") + QByteArray::number(e).rightJustified(4, '0') + '\x03';
}

QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }
QString Dots(int n) { return QString(n, QLatin1Char('.')); }
// The expected window texts hold umlauts, so literals are read as UTF-8 and compared as QString.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kDone = S(" DATENÜBERTRAGUNG BEENDET");
const QString kIdentical = S(" PC + STEUERUNG SIND IDENTISCH!");
const QString kNotIdentical = S(" PC + STEUERUNG NICHT IDENTISCH!");
const QString kErrorHeading = S(" PARAMETER     FEHLER");
const QString kTransmissionError = S(" ÜBERTRAGUNGSFEHLER");
const QString kCompareHeading = S(" PARAMETER       PC           STEUERUNG");
const QString kNotPresent = S("PARAMETER NICHT VORHANDEN");

// The link the engine is told to assume before the command starts. An unconfirmed dialect makes
// the command begin with the dialect-finding reads. The control line is passed to Start, and DA220
// is used when a case names none.
struct Start0 {
  int kind = 0;
  bool confirmed = false;
  const char* control = "DA220";
};

// One scripted exchange and what it must leave behind. Cases fill the fields in order, so later
// fields keep their defaults when a case stops early.
struct ScriptCase {
  const char* name;
  // The third field of each row is the PC's value that writes send and reads replace.
  std::vector<Row> table;
  Start0 link;
  TransferCommands command;
  // Passed to Start as the selected grid row, which the single-row commands act on.
  int row;  // selected grid row
  std::vector<Step> script;
  // Outcome. Empty status/heading: not looked at.
  QString status;
  // Always compared in full, so an empty list means the window must show no result line at all.
  QStringList lines;
  QString heading;
  bool panel = false;
  // kindAfter and confirmedAfter are the engine's dialect and confirmation once the script has
  // run.
  int kindAfter = 0;
  bool confirmedAfter = false;
  // The number of no-answer reports the view must have received. A nonzero count also turns on the
  // close and port checks at the end of the test.
  int noAnswers = 0;
  // Maps a grid row to the ParWert it must hold afterwards, padded as the set stores it; for
  // example " 0120" stays as it is after a compare.
  std::map<int, QByteArray> wertAfter = {};  // ParWert of these rows
};

const std::vector<Row> kOne = {{"100", "  255", "   25"}};
const std::vector<Row> kTwo = {{"100", "  255", "   25"}, {"101", "  255", "    7"}};

// Each case lists, in order: name, table, link, command, selected row, script, then the expected
// status, lines, heading, panel, dialect, confirmation, no-answer count and values.
std::vector<ScriptCase> Cases() {
  // In these scripts a Tick with no Sent before the next step stands for a time-out with no frame
  // expected. A Sent right after a Tick is the engine's repeat or its next dialect try.
  return {
      {"write one, dialect 0 acknowledges",
       kOne, {0, false}, TransferCommands::WriteOne, 1,
       {Start(), Sent(R(0, "100")), Answer(Value(0, "100", 25)), Sent("01 F0 02 50 31 30 30 3D 31 39 03 A5"),
        Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"read one, dialect 0 answers 25",
       {{"100", "  255", "    0"}}, {0, true}, TransferCommands::ReadOne, 1,
       {Start(), Sent("01 F0 02 50 31 30 30 05"), Answer("01 F0 02 50 31 30 30 3D 31 39 03 A5")},
       kDone, {}, {}, false, 0, true, 0, {{1, "  025"}}},
      {"read one, dialect 1 answers 25",
       {{"100", "   99", "    0"}}, {1, true, "QM52"}, TransferCommands::ReadOne, 1,
       {Start(), Sent("01 F0 02 50 46 46 31 30 30 05"), Answer("01 FF 02 50 46 46 31 30 30 3D 31 39 03 AA")},
       kDone, {}, {}, false, 1, true, 0, {{1, "   25"}}},
      {"read one, dialect 2 answers 1500 in three digits",
       {{"100", "65535", "    0"}}, {2, true}, TransferCommands::ReadOne, 1,
       {Start(), Sent("01 F0 02 50 46 46 31 30 30 05"), Answer("01 FF 02 50 46 46 31 30 30 3D 35 44 43 03 90")},
       kDone, {}, {}, false, 2, true, 0, {{1, " 1500"}}},
      {"a reply in two batches: only the second one sends the next frame",
       kTwo, {1, true, "QM52"}, TransferCommands::ReadAll, 1,
       {Start(), Sent(R(1, "100")), Answer("01 FF 02 50 46 46 31 30 30"), Answer("3D 31 39 03 AA"),
        Sent(R(1, "101")), Answer(Value(1, "101", 8))},
       kDone, {}, {}, false, 1, true, 0, {{1, "  025"}, {2, "  008"}}},
      {"silent line: a read in each dialect, no write, then no answer",
       kOne, {0, false}, TransferCommands::WriteOne, 1,
       {Start(), Sent(R(0, "100")), Tick(), Sent(R(1, "100")), Tick(), Sent(R(2, "100")), Tick()},
       {}, {}, {}, false, 0, false, 1},
      {"QM50 control answers the second attempt; a later time-out only repeats",
       kTwo, {0, false, "QM50 V2"}, TransferCommands::WriteAll, 1,
       {Start(), Sent(R(0, "100")), Tick(), Sent(R(1, "100")), Answer(Value(1, "100", 5)),
        Sent(W(1, "100", 25)), Answer(kAccept), Sent(W(1, "101", 7)), Tick(), Sent(W(1, "101", 7)),
        Answer(kAccept), Tick(), Tick(), Sent(R(1, "101")), Answer(Value(1, "101", 7))},
       kDone, {}, {}, false, 1, true},
      {"refused once, accepted on the repeat: no line",
       kOne, {0, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(0, "100", 25)), Answer(kNak), Sent(W(0, "100", 25)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"write one refused twice in dialect 0 after its read found the dialect",
       kOne, {0, false}, TransferCommands::WriteOne, 1,
       {Start(), Sent(R(0, "100")), Answer(kNak), Sent(R(0, "100")), Answer(kNak), Sent(W(0, "100", 25)),
        Answer(kNak), Sent(W(0, "100", 25)), Answer(kNak), Tick()},
       {}, {"100 =    25" + Blanks(18) + kNotPresent}, kErrorHeading, true, 0, true},
      {"write one refused twice in dialect 1",
       kOne, {1, true, "QM52"}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(1, "100", 25)), Answer(kRefuse1), Sent(W(1, "100", 25)), Answer(kRefuse1), Tick()},
       {}, {"100 =    25" + Blanks(18) + kNotPresent}, kErrorHeading, true, 1, true},
      {"dialect 2, error 1 of a single parameter: 16 blanks",
       kOne, {2, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(2, "100", 25)), Answer(Refuse2(1)), Sent(W(2, "100", 25)), Answer(Refuse2(1)), Tick()},
       {}, {"100 =    25" + Blanks(16) + S("PARAMETER UNBEKANNT")}, kErrorHeading, true, 2, true},
      {"dialect 2, error 2 of a single parameter: 12 blanks",
       kOne, {2, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(2, "100", 25)), Answer(Refuse2(2)), Sent(W(2, "100", 25)), Answer(Refuse2(2)), Tick()},
       {}, {"100 =    25" + Blanks(12) + S("PARAMETERWERT ZU KLEIN")}, kErrorHeading, true, 2, true},
      {"dialect 2, error 5 of a single parameter: its text alone",
       kOne, {2, true}, TransferCommands::ReadOne, 1,
       {Start(), Sent(R(2, "100")), Answer(Refuse2(5)), Tick()},
       {}, {S("BITTE NAHT BEENDEN!")}, kTransmissionError, true, 2, true},
      {"dialect 2, an error number without text names the number",
       kOne, {2, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(2, "100", 25)), Answer(Refuse2(10)), Sent(W(2, "100", 25)), Answer(Refuse2(10)), Tick()},
       {}, {"100 =    25" + Blanks(16) + S("FEHLER 10")}, kErrorHeading, true, 2, true},
      {"dialect-2 refusal waits for its eleventh byte",
       kOne, {2, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(2, "100", 25)), Answer(Refuse2(1).left(10)), Answer(Refuse2(1).mid(10)),
        Sent(W(2, "100", 25)), Answer(kAccept), Tick()},
       kDone, {}, {}, false, 2, true},
      {"all-parameter command goes on after an unknown error number",
       kTwo, {2, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(2, "100", 25)), Answer(Refuse2(10)), Sent(W(2, "100", 25)), Answer(Refuse2(10)),
        Sent(W(2, "101", 7)), Answer(kAccept), Tick()},
       kDone, {"100 =    25" + Blanks(15) + S("FEHLER 10")}, kErrorHeading, true, 2, true},
      {"heading rows 1 to 3: the first frame is for row 4",
       {Heading(), Heading(), Heading(), {"104", "  255", "   25"}}, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "104", 25)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"dialect-2 control found by a dialect-1 read: its value and its error numbers count",
       {{"100", " 2550", "    0"}, {"101", " 2550", "    0"}, {"102", " 2550", "    0"}}, {0, false}, TransferCommands::ReadAll, 1,
       {Start(), Sent(R(0, "100")), Tick(), Sent(R(1, "100")), Answer(Value(2, "100", 44)), Sent(R(2, "101")),
        Answer(Refuse2(4)), Tick()},
       {}, {S("STEUERUNG IST IM PROGRAMMIER MODUS!")}, kTransmissionError, true, 2, true, 0,
       {{1, "   44"}, {2, "    0"}}},
      {"the last row is walked too",
       {{"100", "  255", "   25"}, Heading(), {"102", "  255", "    3"}}, {0, true}, TransferCommands::ReadAll, 1,
       {Start(), Sent(R(0, "100")), Answer(Value(0, "100", 1)), Sent(R(0, "102")), Answer(Value(0, "102", 2))},
       kDone, {}, {}, false, 0, true, 0, {{1, "  001"}, {3, "  002"}}},
      {"dialect 1 not confirmed: a final refusal waits for the time-out, then dialect 2",
       kOne, {1, false, "QM50"}, TransferCommands::ReadAll, 1,
       {Start(), Sent(R(1, "100")), Answer(kRefuse1), Sent(R(1, "100")), Answer(kRefuse1), Tick(),
        Sent(R(2, "100")), Tick()},
       {}, {}, {}, false, 0, false, 1},
      {"dialect 0 read-all: a refusal confirms the dialect and lists the row",
       kTwo, {0, false}, TransferCommands::ReadAll, 1,
       {Start(), Sent(R(0, "100")), Answer(kNak), Sent(R(0, "100")), Answer(kNak), Sent(R(0, "101")),
        Answer(Value(0, "101", 9))},
       kDone, {"100 =    25" + Blanks(15) + kNotPresent}, kErrorHeading, true, 0, true, 0,
       {{1, "   25"}, {2, "  009"}}},
      {"refusal of the last row ends the command",
       kTwo, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "100", 25)), Answer(kAck), Sent(W(0, "101", 7)), Answer(kNak),
        Sent(W(0, "101", 7)), Answer(kNak), Tick()},
       kDone, {"101 =     7" + Blanks(16) + kNotPresent}, kErrorHeading, true, 0, true},
      {"confirmed dialect: one frame seven times, then no answer",
       kOne, {0, true}, TransferCommands::WriteOne, 1,
       {Start(), Sent(W(0, "100", 25)), Tick(), Sent(W(0, "100", 25)), Tick(), Sent(W(0, "100", 25)), Tick(),
        Sent(W(0, "100", 25)), Tick(), Sent(W(0, "100", 25)), Tick(), Sent(W(0, "100", 25)), Tick(),
        Sent(W(0, "100", 25)), Tick()},
       {}, {}, {}, false, 0, true, 1},
      {"compare: one difference",
       {{"100", "   99", "   25"}}, {1, true, "QM52"}, TransferCommands::Compare, 1,
       {Start(), Sent(R(1, "100")), Answer(Value(1, "100", 30))},
       kNotIdentical, {"100" + Dots(26) + "   25" + Dots(18) + "   30"}, kCompareHeading, true, 1, true, 0,
       {{1, "   25"}}},
      {"compare: switch OFF against ON",
       {{"200", "   ON", "  OFF"}}, {0, true}, TransferCommands::Compare, 1,
       {Start(), Sent(R(0, "200")), Answer(Value(0, "200", 1))},
       kNotIdentical, {"200" + Dots(26) + "  OFF" + Dots(18) + "   ON"}, kCompareHeading, true, 0, true, 0,
       {{1, "  OFF"}}},
      {"compare: 0120 against 120 is no difference",
       {{"300", " 2550", " 0120"}}, {2, true}, TransferCommands::Compare, 1,
       {Start(), Sent(R(2, "300")), Answer(Value(2, "300", 120))},
       kIdentical, {}, kCompareHeading, false, 2, true, 0, {{1, " 0120"}}},
      {"compare whose last row is refused: done, error heading then compare heading",
       {{"100", "   99", "   25"}, {"101", "   99", "    7"}}, {0, true}, TransferCommands::Compare, 1,
       {Start(), Sent(R(0, "100")), Answer(Value(0, "100", 30)), Sent(R(0, "101")), Answer(kNak),
        Sent(R(0, "101")), Answer(kNak), Tick()},
       kDone,
       {"100" + Dots(26) + "   25" + Dots(18) + "   30", "101 =     7" + Blanks(16) + kNotPresent},
       kCompareHeading, true, 0, true},
      {"no parameter row: nothing sent, done at once",
       {Heading(), Heading()}, {0, false}, TransferCommands::WriteAll, 1, {Start()}, kDone, {}, {}, false, 0, false},
      {"no parameter row in a compare: done, not identical nor identical",
       {Heading()}, {0, false}, TransferCommands::Compare, 1, {Start()}, kDone, {}, {}, false, 0, false},
      {"bytes before any command are dropped",
       kOne, {0, true}, TransferCommands::WriteOne, 1,
       {Answer(kNak), Answer(kAck), Start(), Sent(W(0, "100", 25)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"bytes after the end of a command are dropped",
       kTwo, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "100", 25)), Answer(kAck), Sent(W(0, "101", 7)), Answer(kNak), Sent(W(0, "101", 7)),
        Answer(kNak), Tick(), Answer(kNak), Answer(kNak), Answer(Value(0, "101", 1))},
       kDone, {"101 =     7" + Blanks(16) + kNotPresent}, kErrorHeading, true, 0, true, 0, {{2, "    7"}}},
      {"activation while a command runs starts nothing",
       kTwo, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "100", 25)), Start(), Answer(kAck), Sent(W(0, "101", 7)), Start(), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"closing the window ends the command: nothing more is sent",
       kTwo, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "100", 25)), Close(), Answer(kNak), Answer(kAck)},
       {}, {}, {}, false, 0, true},
      {"closing before the dialect is found starts the next command in dialect 0",
       kOne, {0, false}, TransferCommands::WriteOne, 1,
       {Start(), Sent(R(0, "100")), Tick(), Sent(R(1, "100")), Close(), Start(), Sent(R(0, "100")),
        Answer(Value(0, "100", 25)), Sent(W(0, "100", 25)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"unplugged mid-command: the first error ends it; plugged back, it runs again",
       kTwo, {0, true}, TransferCommands::WriteAll, 1,
       {Start(), Sent(W(0, "100", 25)), Unplug(), Tick(), Ok(), Replug(), Start(), Sent(W(0, "100", 25)),
        Answer(kAck), Sent(W(0, "101", 7)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
      {"unplugged during the dialect search: the next command searches from dialect 0",
       kOne, {0, false}, TransferCommands::WriteOne, 1,
       {Start(), Sent(R(0, "100")), Tick(), Sent(R(1, "100")), Unplug(), Tick(), Ok(), Replug(), Start(),
        Sent(R(0, "100")), Answer(Value(0, "100", 25)), Sent(W(0, "100", 25)), Answer(kAck), Tick()},
       kDone, {}, {}, false, 0, true},
  };
}

// gtest prints the case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class TransferScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TransferScript, Runs) {
  const ScriptCase& c = GetParam();
  EngineRig rig;
  LoadTable(rig.set, c.table);
  // Set before Start so the first frame depends only on the case's link. Unconfirmed cases
  // therefore begin with a read, even for a write.
  rig.engine.AssumeLink(c.link.kind, c.link.confirmed);
  // checked indexes the next sent frame a Sent step must match. raised counts the exceptions the
  // steps let out.
  int checked = 0;
  int raised = 0;
  for (const Step& s : c.script) {
    // Every frame sent so far was expected at its place.
    if (s.kind != Step::Sent) {
      ASSERT_EQ(checked, rig.port.sent.size()) << "unexpected frame " << HexText(rig.port.sent.back()).toStdString();
    }
    // Steps taken while the port is gone may throw. The catch checks that the command is fully
    // over and then goes on with the remaining steps, so a script can plug the port back in and
    // run again.
    try {
      switch (s.kind) {
        case Step::Start: rig.Start(c.command, c.row, QString::fromLatin1(c.link.control)); break;
        case Step::Sent:
          // The frame must already have been sent when its Sent step comes, since the engine sends
          // from within Start, Answer and Tick. A missing frame stops the case.
          ASSERT_LT(checked, rig.port.sent.size()) << "no frame sent, expected " << HexText(s.bytes).toStdString();
          EXPECT_EQ(HexText(rig.port.sent[checked]), HexText(s.bytes)) << "frame " << checked;
          ++checked;
          break;
        case Step::Answer: rig.Answer(s.bytes); break;
        case Step::Tick: rig.Tick(); break;
        case Step::Ok:
          ASSERT_TRUE(rig.view.ok);
          rig.engine.OKClick();
          break;
        case Step::Close: rig.view.CloseWindow(); break;
        // Only a flag on the rig's port. What fails, and when, shows in the next Answer or Tick
        // that touches the port.
        case Step::Unplug: rig.port.gone = true; break;
        case Step::Replug: rig.port.gone = false; break;
      }
    } catch (const std::exception& e) {
      ++raised;
      // The command is over: no timer left to raise it again, and OK closes the window.
      EXPECT_FALSE(rig.timer.running);
      EXPECT_EQ(rig.engine.Link().RunningOp, Operation::None);
      EXPECT_TRUE(rig.view.ok);
      EXPECT_FALSE(rig.port.open);
    }
  }
  // Catches frames sent after the last Sent step, which the in-loop check never reaches when the
  // script ends on a Sent.
  EXPECT_EQ(checked, rig.port.sent.size()) << "frames sent after the script's last one";
  // Each port failure the rig counted must have come out as exactly one caught exception, and no
  // script may raise more than one.
  EXPECT_EQ(raised, rig.port.failures);
  EXPECT_LE(raised, 1);

  // Status and heading are checked only when the case gives a non-null string.
  if (!c.status.isNull()) {
    EXPECT_EQ(rig.view.status, c.status);
  }
  EXPECT_EQ(rig.view.lines, c.lines);
  if (!c.heading.isNull()) {
    EXPECT_EQ(rig.view.heading, c.heading);
  }
  EXPECT_EQ(rig.view.panel, c.panel);
  EXPECT_EQ(rig.engine.Link().LinkKind, c.kindAfter);
  EXPECT_EQ(rig.engine.Link().KindConfirmed, c.confirmedAfter);
  EXPECT_EQ(rig.view.noAnswers, c.noAnswers);
  // The grid cell is compared only when the view recorded one for that row, while the set's value
  // is compared always.
  for (const auto& [row, wert] : c.wertAfter) {
    EXPECT_EQ(rig.set.ParWert[row], wert) << "row " << row;
    if (rig.view.cells.contains(row)) {
      EXPECT_EQ(rig.view.cells[row], wert) << "cell of row " << row;
    }
  }
  // A compare leaves the grid alone.
  if (c.command == TransferCommands::Compare) {
    EXPECT_TRUE(rig.view.cells.isEmpty());
  }
  // However it ended, nothing is left running.
  EXPECT_EQ(rig.engine.Link().RunningOp, Operation::None);
  EXPECT_FALSE(rig.timer.running);
  // After a no-answer report the window must have been closed at least once, the transfer no
  // longer busy and the port closed.
  if (c.noAnswers) {
    EXPECT_GE(rig.view.closes, 1);
    EXPECT_FALSE(rig.engine.Link().TransferBusy);
    EXPECT_FALSE(rig.port.open);
  }
}

// gtest accepts only letters, digits and underscores in test names, so every other character
// becomes '_'. The index prefix keeps two names apart when they differ only in such characters.
INSTANTIATE_TEST_SUITE_P(Engine, TransferScript, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return std::to_string(info.index) + "_" + name;
                         });

}  // namespace
