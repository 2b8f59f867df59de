#include "app/StartArguments.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>

StartArguments ParseStartArguments(const QStringList& args) {
  StartArguments a;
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
    if (arg == QLatin1String("--")) {
      for (++i; i < args.size(); ++i) {
        if (!a.file.isEmpty()) return {StartArguments::UsageError, {}, QStringLiteral("one file at most")};
        a.file = QFileInfo(args[i]).absoluteFilePath();
      }
      break;
    }
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
      return {StartArguments::UsageError, {}, QStringLiteral("unknown option %1").arg(arg)};
    if (!a.file.isEmpty()) return {StartArguments::UsageError, {}, QStringLiteral("one file at most")};
    a.file = QFileInfo(arg).absoluteFilePath();
  }
  return a;
}

StartArguments EarlyStartArguments(int argc, char** argv) {
  StartArguments a;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) a.action = StartArguments::Help;
    if (std::strcmp(argv[i], "--version") == 0) a.action = StartArguments::Version;
    if (a.action != StartArguments::Run) return a;
  }
  return a;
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
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      platform = QString::fromLocal8Bit(argv[i + 1]);
  // Another platform (offscreen, vnc, eglfs ...) finds its own way.
  const QString name = platform.section(QLatin1Char(':'), 0, 0);
  if (!name.isEmpty() && name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland"))) return {};
  const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (name == QLatin1String("xcb") ? x : (name.isEmpty() ? x || wayland : wayland)) return {};
  return QStringLiteral("no display to show the window on (%1 is not set)")
      .arg(name.startsWith(QLatin1String("wayland")) ? QStringLiteral("WAYLAND_DISPLAY") : QStringLiteral("DISPLAY"));
}
