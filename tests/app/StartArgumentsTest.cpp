// The window program's command line, also where no window can be shown: the real program.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "app/StartArguments.h"

namespace {

// Runs the real program as a child process, with every display variable removed, only the case's
// DISPLAY put back, and a fresh temporary home, then checks its exit code, how its standard output
// begins and what its standard error holds. A run must also leave no drive_c folder in that home,
// so a refused start creates nothing. The last test calls ParseStartArguments directly to see how
// a file argument becomes an absolute path.
struct RunCase {
  const char* name;
  QStringList args;
  const char* display;  // DISPLAY, or null for none; QT_QPA_PLATFORM is unset
  int status;
  const char* out;  // a line standard output begins with
  const char* err;  // a text standard error holds
};

// Lets gtest name a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Command : public ::testing::TestWithParam<RunCase> {};

TEST_P(Command, SaysWhatItDoesAndEndsWithItsStatus) {
  const RunCase& c = GetParam();
  QTemporaryDir home;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // All three are removed so the host's own display never reaches the child.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  if (c.display) env.insert("DISPLAY", c.display);
  // The home points at the temporary folder, so the drive_c check below sees only what this run
  // made.
  env.insert("PARLIX_HOME", home.path());
  p.setProcessEnvironment(env);
  p.start(PARLIX_EXE, c.args);
  // A start that hangs fails after 30 s instead of blocking the suite.
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  // A crash would make the exit code meaningless, so a normal exit is checked first.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
  // An empty expected text means standard output must stay empty.
  if (*c.out)
    EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.out))) << out.toStdString();
  else
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
  // An empty expected text is contained in any string, so those cases leave standard error
  // unchecked.
  EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
  EXPECT_FALSE(QDir(home.path()).exists("drive_c")) << "nothing is made before a window is shown";
}

// Status 0 is for help and version, 1 for no usable display and 64 for usage errors; "-platform
// offscreen" lets a usage error be seen where a platform exists.
const RunCase kRunCases[] = {
    {"HelpWithoutADisplay", {"--help"}, nullptr, 0, "Usage: parlix [FILE]\n", ""},
    {"ShortHelp", {"-h", "x.par"}, nullptr, 0, "Usage: parlix [FILE]\n", ""},
    {"VersionWithoutADisplay", {"--version"}, nullptr, 0, "parlix 1.0 (Parlix PC Software, Version XP 1.0)\n", ""},
    {"NoDisplay", {}, nullptr, 1, "", "parlix: no display to show the window on (DISPLAY is not set)"},
    {"NoDisplayForAFile", {"QM52DEMO.PAR"}, nullptr, 1, "", "(DISPLAY is not set)"},
    {"ADisplayThatCannotBeOpened", {}, ":9876", 1, "",
     "parlix: the window cannot be shown: no display could be opened (DISPLAY=:9876)"},
    {"AnUnknownOption", {"-platform", "offscreen", "--bogus"}, nullptr, 64, "", "parlix: unknown option --bogus\n\nUsage"},
    {"TwoFiles", {"-platform", "offscreen", "a.par", "b.par"}, nullptr, 64, "", "parlix: one file at most"},
    // Told before a display is looked for.
    {"AnUnknownOptionWithoutADisplay", {"--bogus"}, nullptr, 64, "", "parlix: unknown option --bogus\n\nUsage"},
    {"TwoFilesWithoutADisplay", {"a.par", "b.par"}, nullptr, 64, "", "parlix: one file at most"},
    {"QtsOwnOptionsWithoutADisplay", {"-style", "fusion", "-reverse", "a.par"}, nullptr, 1, "", "(DISPLAY is not set)"},
};
// Each case is named after its name field, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Runs, Command, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// "--" lets a file name start with a dash; with no file the path stays empty.
TEST(StartArguments, AFileIsTakenAsAnAbsolutePath) {
  const StartArguments a = ParseStartArguments({"parlix", "sets/QM52.PAR"});
  EXPECT_EQ(a.action, StartArguments::Run);
  EXPECT_EQ(a.file, QDir::current().absoluteFilePath("sets/QM52.PAR"));
  EXPECT_EQ(ParseStartArguments({"parlix", "--", "-odd.par"}).file, QDir::current().absoluteFilePath("-odd.par"));
  EXPECT_TRUE(ParseStartArguments({"parlix"}).file.isEmpty());
}

}  // namespace
