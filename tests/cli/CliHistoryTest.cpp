// parlix-cli's history against parlix-sim: the points its transfers leave, the history
// commands that read them, putting a machine back as it was, and git agreeing with them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include "CliProgramFixture.h"
#include "support/SpecialFiles.h"

namespace {

// Fixture for every history test, on CliProgram's fresh root with git in use; the tests compare
// git's HEAD:M12.par with the file under `history`, so that folder is the work tree their Git
// calls read.
class CliHistory : public CliProgram {
 protected:
  void SetUp() override {
    CliProgram::SetUp();
    UseGit();
    // Only a path: nothing here creates it, so HistoryThatCannotBeWrittenNeverStopsATransfer can
    // put a plain file in its place before any run.
    history = root.path() + "/history";
  }

  // The short ids of `history NAME`, newest first.
  QStringList Ids(const QString& machine) {
    // When `history NAME` prints nothing, as for a machine without points, the list stays empty.
    QStringList ids;
    // The id is the first space-separated word of each non-empty line; a line "1a2b3c4  ..." gives
    // "1a2b3c4".
    for (const QString& line : Cli({"history", machine}).out.split('\n', Qt::SkipEmptyParts)) ids << line.section(' ', 0, 0);
    return ids;
  }

  QString history;
};

// A read-all, then a write-all that changes 102 from 250 to 199, leave two points; showing the
// older one and writing it back returns the control to 250.
TEST_F(CliHistory, TransfersLeavePointsThatPutTheMachineBack) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  ASSERT_EQ(Cli({"--machine", "M12", "read-all", file, root.path() + "/out.par"}).exit, 0);
  // One point: nothing to compare, which is no failure.
  const CliResult alone = Cli({"history", "diff", "M12"});
  EXPECT_EQ(alone.exit, 0) << alone.err.toStdString();
  // A diff with a single point still ends with 0, and says why it printed no rows.
  EXPECT_EQ(alone.out, "M12 has one point only; nothing to compare\n");
  const QString changed = root.path() + "/changed.par";
  ASSERT_TRUE(PutFile(changed, SmallSet("  199")));
  const CliResult write = Cli({"--machine", "M12", "write-all", changed});
  ASSERT_EQ(write.exit, 0) << write.err.toStdString();
  // No history message on a named machine, unlike the unnamed one in
  // MachineWithoutNameIsNamedAfterItsControlOnceSaid.
  EXPECT_TRUE(write.err.isEmpty()) << write.err.toStdString();

  // The list, newest first, with who, command and rows changed.
  const CliResult list = Cli({"history", "M12"});
  ASSERT_EQ(list.exit, 0) << list.err.toStdString();
  const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << list.out.toStdString();
  // A short id of at least 7 hex digits, the time with its zone offset, user@host, then the
  // command (capture 1) and the rest of the line (capture 2).
  static const QRegularExpression kLine("^[0-9a-f]{7,}  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}  \\S+@\\S+  (\\S+) +(.*)$");
  const QRegularExpressionMatch newest = kLine.match(lines[0]);
  const QRegularExpressionMatch oldest = kLine.match(lines[1]);
  ASSERT_TRUE(newest.hasMatch() && oldest.hasMatch()) << list.out.toStdString();
  EXPECT_EQ(newest.captured(1) + " " + newest.captured(2), "write-all 1 row changed");
  EXPECT_EQ(oldest.captured(1) + " " + oldest.captured(2), "read-all 5 rows changed");
  // git lists the same commits, and shows the last point as the work tree holds it.
  const QStringList ids = Ids("M12");
  // git's own log of M12.par must give the same commits in the same order as `history M12`.
  EXPECT_EQ(Git({"log", "--format=%h", "--", "M12.par"}).out.split('\n', Qt::SkipEmptyParts), ids);
  EXPECT_EQ(Git({"show", "HEAD:M12.par"}).out.toLatin1(), FileBytes(history + "/M12.par"));

  const CliResult diff = Cli({"history", "diff", "M12"});
  // With no revisions the diff takes the two newest points; a difference ends with 1, as compare
  // does.
  EXPECT_EQ(diff.exit, 1);
  // Only 102 changed between the points: 250 in the read-all, 199 in the write-all.
  EXPECT_EQ(diff.out, Lines({"102" + QString(26, '.') + "  250" + QString(18, '.') + "  199"}));
  // The same revision on both sides: no rows, exit 0.
  const CliResult same = Cli({"history", "diff", "M12", ids[1], ids[1]});
  EXPECT_EQ(same.exit, 0);
  EXPECT_EQ(same.out, "");

  // The first point put back: show, write-all, and the control holds 250 again.
  const QString restore = root.path() + "/restore.par";
  // ids[1] is the older point, the read-all, since the list is newest first.
  const CliResult show = Cli({"history", "show", "M12", ids[1], restore});
  ASSERT_EQ(show.exit, 0) << show.err.toStdString();
  // show writes the blob git holds for that commit, byte for byte.
  EXPECT_EQ(FileBytes(restore), Git({"show", ids[1] + ":M12.par"}).out.toLatin1());
  ASSERT_EQ(Cli({"--machine", "M12", "write-all", restore}).exit, 0);
  // The compare ending with 0 shows the control holds FILE's values again, 102 among them.
  EXPECT_EQ(Cli({"--machine", "M12", "compare", file}).exit, 0);
  // Three points after four transfers on M12: not every transfer adds one.
  EXPECT_EQ(Ids("M12").size(), 3);

  const CliResult log = Cli({"history", "log", "M12", "102"});
  ASSERT_EQ(log.exit, 0) << log.err.toStdString();
  QStringList values;
  // The last word of each line is 102's value at a point; 250, 199, 250 follows the read, the
  // changed write and the restore.
  for (const QString& line : log.out.split('\n', Qt::SkipEmptyParts)) values << line.section(' ', -1);
  EXPECT_EQ(values, QStringList({"250", "199", "250"}));

  const CliResult machines = Cli({"history"});
  // The list with no name gives one line per machine; M12 is the only one here.
  EXPECT_EQ(machines.out.count('\n'), 1) << machines.out.toStdString();
  EXPECT_TRUE(machines.out.startsWith("M12  ")) << machines.out.toStdString();
  // That line ends with the newest point's command and its count.
  EXPECT_TRUE(machines.out.endsWith("write-all  1 row changed\n")) << machines.out.toStdString();
}

// A write-all read back by --verify leaves one point, with what the control holds after it:
// 102's write was taken but not kept, so the point keeps 250, not the 199 sent.
// history show gives a read's point as the same bytes as the read's OUT, headings included.
TEST_F(CliHistory, ShowGivesTheBytesOfTheReadsOut) {
  // The demo set both on the control and as FILE, so the read-all's OUT is a whole set with its
  // headings.
  const QByteArray demo = FileBytes(PARLIX_DEMO_FILE);
  StartSim(1, demo, {"--dialect", "1"});
  ASSERT_TRUE(PutFile(file, demo));
  const QString out = root.path() + "/out.par", shown = root.path() + "/shown.par";
  const CliResult read = Cli({"--machine", "M12", "read-all", file, out});
  ASSERT_EQ(read.exit, 0) << read.err.toStdString();
  const QStringList ids = Ids("M12");
  ASSERT_EQ(ids.size(), 1);
  ASSERT_EQ(Cli({"history", "show", "M12", ids[0], shown}).exit, 0);
  // The point kept by the read is the same bytes as OUT, headings included.
  EXPECT_EQ(FileBytes(shown), FileBytes(out));
}

TEST_F(CliHistory, AVerifiedWriteKeepsWhatWasReadBack) {
  // The control takes writes to 102 but keeps 250, so only the change to 101 lands.
  StartSim(1, SmallSet(), {"--dialect", "2", "--ignore-writes", "102"});
  ASSERT_EQ(Cli({"--machine", "M12", "read-all", file, root.path() + "/out.par"}).exit, 0);
  // One point: nothing to compare, which is no failure.
  const CliResult alone = Cli({"history", "diff", "M12"});
  EXPECT_EQ(alone.exit, 0) << alone.err.toStdString();
  EXPECT_EQ(alone.out, "M12 has one point only; nothing to compare\n");
  const QString changed = root.path() + "/changed.par";
  // Replacing "0;    7" with "0;    9" turns 101's value 7 into 9, beside 102's 199.
  ASSERT_TRUE(PutFile(changed, SmallSet("  199").replace("0;    7", "0;    9")));
  const CliResult write = Cli({"--machine", "M12", "write-all", changed, "--verify"});
  // --verify reads back, finds 102 still 250 and so ends with 1.
  EXPECT_EQ(write.exit, 1) << write.err.toStdString();

  const QStringList lines = Cli({"history", "M12"}).out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  // One row changed: 101 reached the control, 102 did not.
  EXPECT_TRUE(lines[0].endsWith("write-all  1 row changed")) << lines[0].toStdString();
  const QByteArray point = Git({"show", "HEAD:M12.par"}).out.toLatin1();
  EXPECT_TRUE(point.contains("AB 101 WERT B;  255;    0;    9\r\n")) << point.constData();
  // The point keeps 250, what was read back, not the 199 sent.
  EXPECT_TRUE(point.contains("AB 102 WERT C;  255;    0;  250\r\n")) << point.constData();
  EXPECT_TRUE(Git({"log", "-1", "--format=%B"}).out.contains("as read back after writing"));
}

// history show never writes its point over what is no file: a pipe or a folder at OUT is
// refused with exit 3 and stays as it was.
TEST_F(CliHistory, ShowRefusesAnOutThatIsNoFile) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  ASSERT_EQ(Cli({"--machine", "M12", "read-all", file, root.path() + "/out.par"}).exit, 0);
  // value(0) gives an empty id, not a crash, should the read have left no point.
  const QString id = Ids("M12").value(0);
  for (const SpecialFile kind : {SpecialFile::Fifo, SpecialFile::Folder}) {
    const QString out = root.path() + "/" + QString::fromLatin1(SpecialFileName(kind));
    std::string why;
    // A fifo, then a folder, made at OUT; a failure to make one stops the test with its reason.
    ASSERT_TRUE(MakeSpecialFile(out, kind, &why)) << why;
    const CliResult show = Cli({"history", "show", "M12", id, out});
    EXPECT_EQ(show.exit, 3) << SpecialFileName(kind);
    // The error names the refused OUT after the history prefix.
    EXPECT_TRUE(show.err.startsWith("parlix-cli: history: " + out + ": ")) << show.err.toStdString();
    const QFileInfo info(out);
    // Still no regular file at OUT: the fifo or folder was not replaced.
    EXPECT_FALSE(info.isFile()) << SpecialFileName(kind);
  }
}

// A compare gives the first point, then apply writes 102 as 199; the diff as JSON names both
// points' commands.
TEST_F(CliHistory, DiffAsJson) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  ASSERT_EQ(Cli({"--machine", "M12", "compare", file}).exit, 0);
  ASSERT_TRUE(PutFile(file, SmallSet("  199")));
  ASSERT_EQ(Cli({"--machine", "M12", "apply", file}).exit, 0);
  const CliResult r = Cli({"--json", "history", "diff", "M12"});
  // A diff with rows ends with 1 in JSON too.
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(doc["machine"].toString(), "M12");
  // The apply's point is recorded as write-marked, not as apply.
  EXPECT_EQ(doc["to"].toObject()["command"].toString(), "write-marked");
  EXPECT_EQ(doc["from"].toObject()["command"].toString(), "compare");
  // Each row holds its number as an integer and the old and new values as strings.
  EXPECT_EQ(doc["rows"].toArray(), QJsonArray({QJsonObject{{"num", 102}, {"old", "250"}, {"new", "199"}}}));
  // The apply's point says its values were read back.
  EXPECT_TRUE(Git({"log", "-1", "--format=%B"}).out.contains("Values: as read back after writing"));
}

// On a terminal the first point kept under a control type's name says how to name machines,
// once; a script's standard error gets nothing of it.
TEST_F(CliHistory, MachineWithoutNameIsNamedAfterItsControlOnceSaid) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  // The hint names the control type's name, "CTRL-X_V1", as the history keeps the machine under
  // it.
  const QString hint = "parlix-cli: history: this machine is kept as \"CTRL-X_V1\", the name of its control type; "
                       "give each machine a name of its own with --machine NAME";
  // Runs the tool with standard error on a terminal that ErrTerminal hooks into the child, and
  // returns what was said there.
  const auto onTerminal = [&](const QStringList& args) {
    ErrTerminal terminal;
    EXPECT_TRUE(terminal.Ok());
    Cli(args, 60000, terminal.InChild());
    return terminal.Said();
  };
  // Not on a terminal: the compare keeps its point under the control type and says nothing.
  EXPECT_EQ(Cli({"compare", file}).err, "");
  ASSERT_TRUE(PutFile(file, SmallSet("  199")));
  // The first run on a terminal gives the hint, though a point under that name already exists.
  EXPECT_TRUE(onTerminal({"write-all", file}).contains(hint));
  ASSERT_TRUE(PutFile(file, SmallSet("  198")));
  // The next terminal run says nothing of the history at all.
  EXPECT_FALSE(onTerminal({"write-all", file}).contains("parlix-cli: history:"));
  // Three points under the control type's name: the compare and both write-alls.
  EXPECT_EQ(Ids("CTRL-X_V1").size(), 3);
}

TEST_F(CliHistory, HistoryThatCannotBeWrittenNeverStopsATransfer) {
  // A plain file where the history folder belongs, so no point can be kept.
  ASSERT_TRUE(PutFile(history, "in the way"));
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  const CliResult r = Cli({"--machine", "M12", "apply", file});
  // The transfer still ends with 0.
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  // Said once, though the compare and the writes each had a point to keep.
  EXPECT_EQ(r.err.count("cannot be written"), 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.startsWith("parlix-cli: The history " + history + " cannot be written: ")) << r.err.toStdString();
  // A later run without --machine still completes its compare.
  EXPECT_EQ(Cli({"compare", file}).exit, 0);
}

TEST_F(CliHistory, SharedThroughABareRepository) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  const QString remote = root.path() + "/office.git";
  // The bare repository stands for a shared one that the technicians push to and pull from.
  ASSERT_EQ(QProcess::execute("git", {"init", "-q", "--bare", remote}), 0);
  ASSERT_EQ(Cli({"--machine", "M12", "compare", file}).exit, 0);
  // Setting the remote echoes it; without an operand it is only printed.
  EXPECT_EQ(Cli({"history", "remote", remote}).out, "remote: " + remote + "\n");
  EXPECT_EQ(Cli({"history", "remote"}).out, remote + "\n");
  EXPECT_EQ(Cli({"history", "push"}).out, "pushed 1 point to " + remote + "\n");

  // A second technician's data root.
  QTemporaryDir other;
  // A second data root through PARLIX_HOME, with a history of its own.
  env_.insert("PARLIX_HOME", other.path());
  EXPECT_EQ(Cli({"history", "remote", remote}).exit, 0);
  const CliResult pull = Cli({"history", "pull"});
  EXPECT_EQ(pull.out, "pulled 1 point from " + remote + "\n") << pull.err.toStdString();
  // After the pull, M12 is listed in the second root.
  EXPECT_EQ(Cli({"history"}).out.section("  ", 0, 0), "M12");
  const CliResult twice = Cli({"history", "push"});
  // The only point came from the remote, so there is nothing to push.
  EXPECT_EQ(twice.out, "pushed 0 points to " + remote + "\n");
}

// One object of M12's history changed by one byte, as a failing disk leaves it: each history
// command that reads it says the history is damaged and names the object (they read without
// hashing every object again); those that do not read it still answer.
struct DamageCase {
  const char* name;
  const char* object;  // what `git rev-parse` names
  QList<QStringList> damaged, answered;
};

class CliDamagedHistory : public CliHistory, public ::testing::WithParamInterface<DamageCase> {};

// Two points on M12, then one object damaged; the commands in `damaged` must fail with 3 and those
// in `answered` must still end with 0.
TEST_P(CliDamagedHistory, SaidByEveryCommandThatReadsIt) {
  const DamageCase& c = GetParam();
  StartSim(1, SmallSet(), {"--dialect", "2"});
  ASSERT_EQ(Cli({"--machine", "M12", "read-all", file, root.path() + "/out.par"}).exit, 0);
  const QString changed = root.path() + "/changed.par";
  ASSERT_TRUE(PutFile(changed, SmallSet("  199")));
  ASSERT_EQ(Cli({"--machine", "M12", "write-all", changed}).exit, 0);
  // rev-parse turns HEAD, a tree or a blob path into the full id the error must name.
  const QString id = Git({"rev-parse", c.object}).out.trimmed();
  DamageObject(id);
  // DamageObject may stop with a fatal failure; the commands then have nothing to test.
  if (HasFatalFailure()) return;
  for (const QStringList& args : c.damaged) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << args.join(' ').toStdString() << r.out.toStdString();
    // The error says the history is damaged and names the very object changed.
    EXPECT_TRUE(r.err.contains(" is damaged: ") && r.err.contains(id)) << args.join(' ').toStdString() << r.err.toStdString();
  }
  for (const QStringList& args : c.answered) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 0) << args.join(' ').toStdString() << r.err.toStdString();
  }
}

const QStringList kList{"history"}, kPoints{"history", "M12"}, kDiff{"history", "diff", "M12"},
    kLog{"history", "log", "M12", "102"};

// A damaged commit or tree breaks every listing; a damaged blob breaks only diff and log, since
// the lists answer without it.
const DamageCase kDamage[] = {
    {"HeadCommit", "HEAD", {kList, kPoints, kDiff, kLog}, {}},
    {"HeadTree", "HEAD^{tree}", {kList, kPoints, kDiff, kLog}, {}},
    {"NewestBlob", "HEAD:M12.par", {kDiff, kLog}, {kList, kPoints}},
    {"EarlierBlob", "HEAD~1:M12.par", {kDiff, kLog}, {kList, kPoints}},
};

INSTANTIATE_TEST_SUITE_P(Objects, CliDamagedHistory, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
  const char* name;
  QStringList args;
  const char* said;
};

class CliHistoryUsage : public CliProgram, public ::testing::WithParamInterface<UsageCase> {};

// Each misuse ends with 64, and standard error begins with the rule that was broken.
TEST_P(CliHistoryUsage, RefusedWithTheRuleNamed) {
  const CliResult r = Cli(GetParam().args);
  EXPECT_EQ(r.exit, 64);
  EXPECT_TRUE(r.err.startsWith(QString("parlix-cli: ") + GetParam().said + "\n")) << r.err.toStdString();
}

// Names must also be valid file names on Windows, and must not be one of the history command words
// or hold hidden characters; serve accepts an address other than loopback only with a token file.
const UsageCase kUsage[] = {
    {"MachineWithSlash", {"--machine", "hall/12", "compare", "f.par"}, "--machine \"hall/12\": a machine name must not contain \"/\""},
    {"MachineWithLeadingDot", {"--machine", ".12", "compare", "f.par"}, "--machine \".12\": a machine name must not begin with \".\""},
    {"MachineIsACommandWord", {"--machine", "pull", "compare", "f.par"},
     "--machine \"pull\": a machine name must not be one of the words diff, show, log, remote, push, pull, approve, drift"},
    {"MachineIsApprove", {"--machine", "drift", "compare", "f.par"},
     "--machine \"drift\": a machine name must not be one of the words diff, show, log, remote, push, pull, approve, drift"},
    {"MachineWithControlCharacter", {"--machine", "M\x1b", "compare", "f.par"},
     "--machine \"M\\u{001b}\": a machine name must not contain control characters"},
    {"MachineWithRightToLeftOverride", {"--machine", "M\u202e21", "compare", "f.par"},
     "--machine \"M\\u{202e}21\": a machine name must not contain invisible characters (zero-width, direction "
     "marks, other spaces)"},
    {"MachineWithBlank", {"--machine", "a b", "compare", "f.par"}, "--machine \"a b\": a machine name must not contain blanks"},
    {"HistoryOfAWindowsDevice", {"history", "con"},
     "\"con\": a machine name must be a file name on Windows too: none of \\ : * ? \" < > |, no device name (con, "
     "prn, aux, nul, com1, lpt1 ...), no \".\" at the end"},
    {"MachineOnCheck", {"--machine", "M12", "check", "f.par"}, "--machine belongs to the transfer commands"},
    {"DiffWithoutName", {"history", "diff"}, "history diff takes NAME [A [B]]"},
    {"ShowWithoutOut", {"history", "show", "M12", "abc"}, "history show takes NAME REV OUT"},
    {"LogOfNoNumber", {"history", "log", "M12", "10x"}, "\"10x\" is no parameter number (up to three digits)"},
    {"PortWithHistory", {"--port", "1", "history"}, "history takes no --port, --lang, --device, --machine, --verify, --partial or --backup"},
    {"JsonOnTheList", {"--json", "history", "M12"}, "--json belongs to history diff and history drift"},
    {"TwoWordsNoCommand", {"history", "M12", "abc"}, "unknown history command \"M12\" (diff, show, log, remote, push, pull, approve, drift, or a machine's name)"},
    {"BadNameToList", {"history", ".git"}, "\".git\": a machine name must not begin with \".\""},
    {"PushTakesNothing", {"history", "push", "now"}, "history push takes no operand"},
    {"ApproveWithoutFile", {"history", "approve", "M12"}, "history approve takes NAME FILE, or --machines MACHINES FILE"},
    {"ApproveMachinesAndName", {"history", "approve", "--machines", "hall", "M12", "f.par"},
     "history approve takes NAME FILE, or --machines MACHINES FILE"},
    {"ApproveBadName", {"history", "approve", ".M12", "f.par"}, "\".M12\": a machine name must not begin with \".\""},
    {"MessageElsewhere", {"history", "diff", "M12", "-m", "why"}, "-m and --machines belong to history approve"},
    {"MessageWithoutText", {"history", "approve", "M12", "f.par", "-m"}, "-m needs a value"},
    {"DriftTwoNames", {"history", "drift", "M12", "M13"}, "history drift takes [NAME]"},
    {"ServeOperand", {"serve", "now"}, "serve takes no operand"},
    {"ServeOtherAddressWithoutToken", {"serve", "--listen", "127.0.0.2:8470"},
     "--listen 127.0.0.2:8470: an address other than 127.0.0.1 and ::1 needs --token-file FILE"},
    {"ServeAllAddressesWithoutToken", {"serve", "--listen", "0.0.0.0:8470"},
     "--listen 0.0.0.0:8470: an address other than 127.0.0.1 and ::1 needs --token-file FILE"},
    {"ServeBadListen", {"serve", "--listen", "8470"}, "--listen takes HOST:PORT (127.0.0.1:8470, [::1]:8470), not \"8470\""},
    {"ServeBadPull", {"serve", "--pull-every", "0"}, "--pull-every takes minutes, 1 to 1440, not \"0\""},
    {"ServeWithPort", {"--port", "1", "serve"}, "serve takes --listen, --token-file, --pull-every and --lang only"},
    {"ListenElsewhere", {"--listen", "127.0.0.1:1", "history"}, "--listen, --token-file and --pull-every belong to serve"},
};

// Each row's own name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Lines, CliHistoryUsage, ::testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
