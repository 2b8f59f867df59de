// parlix-cli and the files it is given: files as other editors leave them, and paths that
// are no regular file (a pipe, a device, a socket, a folder), to read from, to store into,
// or in place of its configuration and its service log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <string>

#include "CliProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SpecialFiles.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

namespace {

// Files as workshops have them: line ends of another editor, a byte order mark, a number
// that is none, a pipe, a device, a file far larger than any set. check says whether the
// program can open it, with the line at fault; no file is waited for or read whole.
TEST_F(CliProgram, CheckTakesLineEndsOfAnotherEditor) {
  QByteArray mixed = SmallSet();
  mixed.replace("   25\r\n", "   25\n").replace("KOMMENTAR 1\r\n", "KOMMENTAR 1\n");
  ASSERT_TRUE(PutFile(root.path() + "/mixed.par", mixed));
  // Every line kept: 5 parameters, the comment in its place.
  const CliResult r = Cli({"check", root.path() + "/mixed.par"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("parameters: 5\n")) << r.out.toStdString();
}

struct UnopenableRow : NamedRow {
  std::function<bool(const QString& path, const QByteArray& set)> make;
  QString why;
};

class CliUnopenableFile : public CliProgram, public testing::WithParamInterface<UnopenableRow> {};

TEST_P(CliUnopenableFile, IsNamedWithTheReason) {
  const QString path = root.path() + "/" + GetParam().name + ".par";
  ASSERT_TRUE(GetParam().make(path, SmallSet()));
  CliResult r = Cli({"check", path}, 20000);
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.out, Lines({"file:       " + path, "readable:   no"}));
  EXPECT_EQ(r.err, Lines({"parlix-cli: " + path + ": " + GetParam().why}));
  // Every other command refuses it alike, before any port is opened.
  r = Cli({"--port", "3", "compare", path}, 20000);
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, Lines({"parlix-cli: " + path + ": " + GetParam().why}));
}

INSTANTIATE_TEST_SUITE_P(
    , CliUnopenableFile,
    testing::Values(
        UnopenableRow{"LoneCr",
                      [](const QString& path, const QByteArray& set) {
                        return PutFile(path, QByteArray(set).replace("   25\r\n", "   25\r"));
                      },
                      "line 2 holds a CR without LF, which would hide a line inside it"},
        UnopenableRow{"NumberA2B",
                      [](const QString& path, const QByteArray& set) {
                        return PutFile(path, QByteArray(set).replace("AB 101", "AB A2B"));
                      },
                      "line 3: the parameter number \"A2B\" is neither three digits nor \".  \""},
        UnopenableRow{"ByteOrderMark",
                      [](const QString& path, const QByteArray& set) { return PutFile(path, "\xEF\xBB\xBF" + set); },
                      "line 1 begins with a UTF-8 byte order mark; a parameter file is code page 850 text "
                      "without one"},
        UnopenableRow{"Pipe",
                      [](const QString& path, const QByteArray&) {
                        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
                      },
                      "Not a regular file (a device, a pipe or a socket)"},
        UnopenableRow{"Large",
                      [](const QString& path, const QByteArray& set) {
                        QFile large(path);
                        return large.open(QIODevice::WriteOnly) && large.write(set) == set.size() &&
                               large.resize(400 * 1024 * 1024);
                      },
                      "File too large (more than 16777216 bytes)"}),
    RowName());

// A device node made in the test's own folder, never one of the system's.
TEST_F(CliProgram, CheckNamesADeviceNoFile) {
  std::string why;
  const QString device = root.path() + "/zero.par";
  if (!MakeSpecialFile(device, SpecialFile::Device, &why)) GTEST_SKIP() << why;
  const CliResult r = Cli({"check", device}, 20000);
  EXPECT_EQ(r.exit, 3);
  EXPECT_EQ(r.err, Lines({"parlix-cli: " + device + ": Not a regular file (a device, a pipe or a socket)"}));
}

// A pipe where the configuration file belongs: the defaults, and the command runs.
TEST_F(CliProgram, APipeInPlaceOfTheConfigurationIsNotWaitedFor) {
  const QString folder = root.path() + "/drive_c/Programme/Parlix";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/parlix.cfg").constData(), 0600), 0);
  LinkMissing(1);
  const CliResult r = Cli({"compare", file}, 20000);
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(r.err.startsWith("parlix-cli: COM1 (")) << r.err.toStdString();
}

// OUT that is a device, a FIFO, a socket, or a link to one, is refused before anything is
// read (no control is needed to see it: none answers here), and stays as it was.
struct NoFileOut : NamedRow {
  SpecialFile kind;
  bool throughLink;
};

class CliOutNoFile : public CliProgram, public testing::WithParamInterface<NoFileOut> {};

TEST_P(CliOutNoFile, IsRefusedBeforeTheTransfer) {
  const NoFileOut& c = GetParam();
  const QString node = root.path() + "/node";
  std::string why;
  if (!MakeSpecialFile(node, c.kind, &why)) GTEST_SKIP() << why;
  const QString out = c.throughLink ? root.path() + "/out.par" : node;
  if (c.throughLink) {
    ASSERT_TRUE(QFile::link(node, out));
  }
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &before), 0);
  for (const QStringList& args : {QStringList{"read-all", file, out}, QStringList{"read", "101", file, out}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exit, 3) << args.join(' ').toStdString();
    EXPECT_EQ(r.err, "parlix-cli: " + out + ": Not a regular file (a device, a pipe or a socket); nothing read\n");
  }
  EXPECT_TRUE(SameNode(node, before));
  EXPECT_FALSE(QFile::exists(root.path() + "/log/service.log")) << "a transfer ran";
}

INSTANTIATE_TEST_SUITE_P(, CliOutNoFile,
                         testing::Values(NoFileOut{"Device", SpecialFile::Device, false},
                                         NoFileOut{"LinkToADevice", SpecialFile::Device, true},
                                         NoFileOut{"Fifo", SpecialFile::Fifo, false},
                                         NoFileOut{"LinkToAFifo", SpecialFile::Fifo, true},
                                         NoFileOut{"Socket", SpecialFile::Socket, false}),
                         RowName());

// A log that cannot be written, or that is no file (a FIFO nobody reads would hold the run
// for ever), is said once and changes nothing else.
struct LogInTheWay : NamedRow {
  std::function<bool(const QString& root)> make;
  QString reason;
};

class CliLogInTheWay : public CliProgram, public testing::WithParamInterface<LogInTheWay> {};

TEST_P(CliLogInTheWay, IsSaidOnceAndChangesNoExitStatus) {
  ASSERT_TRUE(GetParam().make(root.path()));
  StartSim(1, SmallSet("  240"), {"--dialect", "2"});
  // Two commands in one run: the write and the compare that verifies it.
  const CliResult r = Cli({"write-all", file, "--verify"}, 30000);
  EXPECT_EQ(r.exit, 0) << r.out.toStdString();
  EXPECT_EQ(r.out, Lines({QString::fromUtf8(" DATENÜBERTRAGUNG BEENDET"),
                          QString::fromUtf8(" PC + STEUERUNG SIND IDENTISCH!")}));
  EXPECT_EQ(r.err, Lines({"parlix-cli: The service log " + root.path() + "/log/service.log cannot be written: " +
                          GetParam().reason}));
}

INSTANTIATE_TEST_SUITE_P(
    , CliLogInTheWay,
    testing::Values(LogInTheWay{"AFileWhereTheFolderBelongs",
                                [](const QString& root) { return PutFile(root + "/log", "in the way"); },
                                "Not a directory"},
                    LogInTheWay{"AFifoInPlaceOfTheLog",
                                [](const QString& root) {
                                  std::string why;
                                  return QDir().mkpath(root + "/log") &&
                                         MakeSpecialFile(root + "/log/service.log", SpecialFile::Fifo, &why);
                                },
                                "No such device or address"}),
    RowName());

}  // namespace
