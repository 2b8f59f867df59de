/*
 * Reads the command line by one rule in two places. ParseStartArguments takes what QApplication
 * has left, while EarlyStartArguments drops Qt's own options from the raw argv itself and hands
 * the rest to the same parser, so help, version and usage errors are answered before Qt starts.
 * MissingDisplay checks the environment and any -platform argument for the display Qt would need.
 * StartUsage and StartVersion give the fixed texts.
 */
#include "app/StartArguments.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>

StartArguments ParseStartArguments(const QStringList& args) {
  StartArguments a;
  // Index 0 is the program's name. The first deciding argument wins: "--help -x" gives Help, while
  // "-x --help" gives a usage error.
  for (int i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      a.action = StartArguments::Help;
      return a;
    }
    if (arg == QLatin1String("--version")) {
      a.action = StartArguments::Version;
      return a;
    }
    // After "--" every argument is a file, even one that starts with a dash; a second file is
    // still an error.
    if (arg == QLatin1String("--")) {
      for (++i; i < args.size(); ++i) {
        if (!a.file.isEmpty()) return {StartArguments::UsageError, {}, QStringLiteral("one file at most")};
        // A relative name is made absolute against the current directory.
        a.file = QFileInfo(args[i]).absoluteFilePath();
      }
      break;
    }
    // A lone "-" has size 1 and so counts as a file name.
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
      return {StartArguments::UsageError, {}, QStringLiteral("unknown option %1").arg(arg)};
    if (!a.file.isEmpty()) return {StartArguments::UsageError, {}, QStringLiteral("one file at most")};
    a.file = QFileInfo(arg).absoluteFilePath();
  }
  return a;
}

namespace {

// Qt's own options, which QApplication takes out of the arguments: with a value, and without.
const char* const kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                           "display", "geometry", "name", "title", "visual", "style",
                                           "stylesheet"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The option's name without its one or two dashes; empty for no option.
QString OptionName(const QString& arg) {
  if (arg.startsWith(QLatin1String("--"))) return arg.mid(2);
  return arg.startsWith(QLatin1Char('-')) ? arg.mid(1) : QString();
}

}  // namespace

StartArguments EarlyStartArguments(int argc, char** argv) {
  QStringList ours;
  // The program's name is always kept (through i == 0 below), so the parser sees it first, as it
  // expects.
  for (int i = 0; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--")) {
      // The "--" itself is kept as well, so the parser takes what follows it as files.
      for (; i < argc; ++i) ours << QString::fromLocal8Bit(argv[i]);
      break;
    }
    // For example, "--style=fusion" and "-style" both give "style"; a plain argument gives an
    // empty name, which matches no option.
    const QString name = OptionName(arg).section(QLatin1Char('='), 0, 0);
    bool qt = false;
    for (const char* o : kQtFlags) qt = qt || name == QLatin1String(o);
    for (const char* o : kQtOptionsWithValue) {
      if (name != QLatin1String(o)) continue;
      qt = true;
      // For example, "-platform offscreen" also skips "offscreen". At the end of argv this steps
      // past argc and ends the loop.
      if (!arg.contains(QLatin1Char('='))) ++i;  // its value follows
    }
    if (name.startsWith(QLatin1String("qmljsdebugger"))) qt = true;
    if (!qt || i == 0) ours << arg;
  }
  return ParseStartArguments(ours);
}

QString StartUsage() {
  return QStringLiteral(
      "Usage: parlix [FILE]\n"
      "Parlix PC Software: reads, writes, compares and prints the parameters of a sewing\n"
      "machine control over an RS-232 line. FILE, a parameter file, is opened at start.\n"
      "\n"
      "  -h, --help     this text\n"
      "  --version      the program's version\n"
      "\n"
      "Qt's own options are taken too, such as -platform NAME. Without a desktop the window\n"
      "cannot be shown; parlix-cli runs the same transfer commands without one.\n");
}

QString StartVersion() { return QStringLiteral("parlix 1.0 (Parlix PC Software, Version XP 1.0)\n"); }

QString MissingDisplay(int argc, char** argv) {
  QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
  // The loop stops one short of the end, since the option needs a value after it. A later
  // -platform overrides an earlier one and the environment variable.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      platform = QString::fromLocal8Bit(argv[i + 1]);
  // Another platform (offscreen, vnc, eglfs ...) finds its own way.
  const QString name = platform.section(QLatin1Char(':'), 0, 0);
  // The text after ':' (the plugin's parameters) has been dropped; names such as wayland-egl count
  // as Wayland.
  if (!name.isEmpty() && name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland"))) return {};
  const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  // xcb needs DISPLAY and Wayland needs WAYLAND_DISPLAY; with no platform chosen, either one will
  // do.
  if (name == QLatin1String("xcb") ? x : (name.isEmpty() ? x || wayland : wayland)) return {};
  // With no platform chosen, the message names DISPLAY.
  return QStringLiteral("no display to show the window on (%1 is not set)")
      .arg(name.startsWith(QLatin1String("wayland")) ? QStringLiteral("WAYLAND_DISPLAY") : QStringLiteral("DISPLAY"));
}
