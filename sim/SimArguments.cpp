#include "sim/SimArguments.h"

#include <QCommandLineParser>

namespace {
// Trims, then checks an inclusive range; *out is written only on success. " 7 " with 1..99 gives
// 7, while "100" gives false.
bool ToInt(const QString& text, int low, int high, int* out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < low || v > high) return false;
  *out = v;
  return true;
}
}  // namespace

QString SimUsage() {
  return QStringLiteral(
      "Usage: parlix-sim [options]\n"
      "A simulated sewing-drive control on a pseudo-terminal, linked as\n"
      "<data root>/dosdevices/comN so that Parlix opens it as COMn. Stop it with Ctrl-C.\n"
      "\n"
      "  --port N            link as COM N (default 1)\n"
      "  --listen P          instead of a COM link, serve the line on TCP port P of\n"
      "                      127.0.0.1 and ::1 (0: a free port, printed), raw as\n"
      "                      socket://127.0.0.1:P, one client at a time\n"
      "  --telnet            with --listen: Telnet with the COM port option, as\n"
      "                      rfc2217://127.0.0.1:P\n"
      "  --file F            fill the memory from parameter file F (default: the demo\n"
      "                      set QM52DEMO.PAR installed with the program)\n"
      "  --dialect D         wire dialect 0, 1 or 2 (default 0)\n"
      "  --refuse-first      refuse the first attempt of each frame, accept the repeat\n"
      "  --refuse LIST       always refuse these numbers: N[:E],... with error number E\n"
      "                      in dialect 2 (default 1; 4 and 5 stop a transfer)\n"
      "  --silent            answer nothing at all\n"
      "  --silent-for LIST   answer nothing for these numbers: N,...\n"
      "  --ignore-writes LIST  accept writes of these numbers but keep the old value\n"
      "  --delay MS          pause before each answer\n"
      "  --pieces K          cut each answer into K pieces ...\n"
      "  --piece-gap MS      ... with this pause between them (default 50)\n"
      "  --pace              keep to the line speed: answer a request only after its own\n"
      "                      bytes' time on the wire, and send one byte per 1.04 ms\n"
      "  --chunk N           with --pace: hand the answer over N bytes at a time (1 to\n"
      "                      64, default 1), as a UART's receive FIFO or a USB adapter\n"
      "                      does: each piece once its last byte has crossed the line\n"
      "  --corrupt-every N   give every N-th value reply a wrong checksum\n"
      "  --late LIST         N:MS,... answer the first request for N only MS ms after it\n"
      "                      came (once a run); the control answers on meanwhile, and\n"
      "                      later requests for N at once\n"
      "  --twice             send every value reply twice, back to back\n"
      "  --twice-for LIST    N:MS,... send every answer to N (value, acceptance or refusal)\n"
      "                      a second time, MS ms after the first\n"
      "  --stray-before LIST  N,... send stray bytes (7A 3F 20) in front of every answer\n"
      "                      to a request for N\n"
      "  --plain-acceptance  dialects 1 and 2: accept with 01 FF 02 24 03 20 (no checksum)\n"
      "  --stop-from N[:E]   from the first request for N on, refuse every request with\n"
      "                      error E (dialect 2; default 4, programming mode; 5: seam)\n"
      "  --noise             send 1 to 8 random bytes after each answer and after every\n"
      "                      20 ms of quiet, at full speed; never the bytes 01 F0 06 15\n"
      "  --seed N            the seed of the noise (default: from the clock, printed)\n"
      "  --trace             every frame received and sent (not the noise), in hex, on\n"
      "                      standard error\n"
      "  --replace           replace a COM link that names another existing device; the\n"
      "                      link is put back when the control stops, and kept meanwhile\n"
      "                      as comN.saved beside it, which the next control puts back\n"
      "                      when this one was killed\n"
      "  -h, --help          this text\n");
}

bool ParseSimArguments(const QStringList& args, SimProgramOptions* out, QString* error) {
  QCommandLineParser p;
  // Makes -port 3 read the same as --port 3.
  p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QStringList valued = {"port", "listen", "file", "dialect", "refuse", "silent-for", "ignore-writes",
                              "delay", "pieces", "piece-gap", "corrupt-every", "late", "seed", "twice-for",
                              "stray-before", "stop-from", "chunk"};
  // Each valued option takes exactly one value; its name doubles as its description.
  for (const QString& name : valued) p.addOption(QCommandLineOption(name, name, "value"));
  for (const char* name : {"refuse-first", "silent", "pace", "trace", "replace", "twice", "noise", "telnet",
                           "plain-acceptance"})
    p.addOption(QCommandLineOption(QString::fromLatin1(name)));
  p.addOption(QCommandLineOption(QStringList{"h", "help"}));
  if (!p.parse(args)) {
    *error = p.errorText();
    return false;
  }
  // Any positional argument is an error, and the first one is named.
  if (!p.positionalArguments().isEmpty()) {
    *error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
    return false;
  }
  SimProgramOptions o;
  SimBehaviour& b = o.behaviour;
  // An option that is absent leaves its target at the default and counts as success. An
  // out-of-range value names the range: --dialect 3 gives "--dialect wants a number from 0 to 2,
  // not "3"".
  auto number = [&](const char* name, int low, int high, int* target) {
    if (!p.isSet(name)) return true;
    if (ToInt(p.value(name), low, high, target)) return true;
    *error = QStringLiteral("--%1 wants a number from %2 to %3, not \"%4\"")
                 .arg(QLatin1String(name)).arg(low).arg(high).arg(p.value(name));
    return false;
  };
  // The || chain stops at the first bad option, so only that one is reported.
  if (!number("port", 1, 99, &o.port) || !number("listen", 0, 65535, &o.listen) || !number("dialect", 0, 2, &b.dialect) ||
      !number("delay", 0, 60000, &b.delayMs) || !number("pieces", 1, 16, &b.pieces) ||
      !number("corrupt-every", 1, 1000000, &b.corruptEvery) || !number("chunk", 1, 64, &b.paceChunk))
    return false;
  // Checked after the ranges, so --chunk 70 without --pace reports the range first.
  if (p.isSet("chunk") && !p.isSet("pace")) {
    *error = QStringLiteral("--chunk goes with --pace");
    return false;
  }
  // The default is set before reading the option, so a given --piece-gap replaces it.
  b.pieceGapMs = 50;
  if (!number("piece-gap", 0, 60000, &b.pieceGapMs)) return false;
  if (p.isSet("refuse")) {
    // SkipEmptyParts lets "3,,5," give two items. A later entry for the same number replaces an
    // earlier one, so "7,7:4" ends with 7 → 4.
    for (const QString& item : p.value("refuse").split(',', Qt::SkipEmptyParts)) {
      const QStringList parts = item.split(':');
      int n = 0, e = 1;
      // Splitting a non-empty item always gives at least one part, so parts[0] exists. "12:4"
      // gives n 12 and E 4, "12" keeps E 1, and "12:4:1" is rejected.
      if (parts.size() > 2 || !ToInt(parts[0], 0, 999, &n) ||
          (parts.size() == 2 && !ToInt(parts[1], 0, 9999, &e))) {
        *error = QStringLiteral("--refuse wants N or N:E (N 0..999, E 0..9999), not \"%1\"").arg(item);
        return false;
      }
      b.refuseNumbers[n] = e;
    }
  }
  if (p.isSet("late")) {
    for (const QString& item : p.value("late").split(',', Qt::SkipEmptyParts)) {
      const QStringList parts = item.split(':');
      int n = 0, ms = 0;
      // Both parts are required here, and MS must be at least 1.
      if (parts.size() != 2 || !ToInt(parts[0], 0, 999, &n) || !ToInt(parts[1], 1, 60000, &ms)) {
        *error = QStringLiteral("--late wants N:MS (N 0..999, MS 1..60000), not \"%1\"").arg(item);
        return false;
      }
      b.lateNumbers[n] = ms;
    }
  }
  if (p.isSet("twice-for")) {
    for (const QString& item : p.value("twice-for").split(',', Qt::SkipEmptyParts)) {
      const QStringList parts = item.split(':');
      int n = 0, ms = 0;
      // Unlike --late, MS may be 0 here: the second answer follows the first at once.
      if (parts.size() != 2 || !ToInt(parts[0], 0, 999, &n) || !ToInt(parts[1], 0, 60000, &ms)) {
        *error = QStringLiteral("--twice-for wants N:MS (N 0..999, MS 0..60000), not \"%1\"").arg(item);
        return false;
      }
      b.twiceNumbers[n] = ms;
    }
  }
  if (p.isSet("stop-from")) {
    const QStringList parts = p.value("stop-from").split(':');
    // Writes straight into b; without a colon, stopError keeps its default from SimBehaviour.
    if (parts.size() > 2 || !ToInt(parts[0], 0, 999, &b.stopFrom) ||
        (parts.size() == 2 && !ToInt(parts[1], 0, 9999, &b.stopError))) {
      *error = QStringLiteral("--stop-from wants N or N:E (N 0..999, E 0..9999), not \"%1\"").arg(p.value("stop-from"));
      return false;
    }
  }
  if (p.isSet("seed")) {
    bool ok = false;
    // toUInt takes the whole 32-bit range. seedGiven tells a given seed 0 apart from no seed.
    b.noiseSeed = p.value("seed").trimmed().toUInt(&ok);
    if (!ok) {
      *error = QStringLiteral("--seed wants a number from 0 to 4294967295, not \"%1\"").arg(p.value("seed"));
      return false;
    }
    o.seedGiven = true;
  }
  // The three plain number lists share one loop; a number given twice collapses into one entry of
  // the set.
  const std::pair<const char*, std::set<int>*> numberLists[] = {
      {"silent-for", &b.silentNumbers}, {"ignore-writes", &b.ignoreWrites}, {"stray-before", &b.strayBefore}};
  for (const auto& [name, numbers] : numberLists) {
    if (!p.isSet(name)) continue;
    for (const QString& item : p.value(name).split(',', Qt::SkipEmptyParts)) {
      int n = 0;
      if (!ToInt(item, 0, 999, &n)) {
        *error = QStringLiteral("--%1 wants numbers 0..999, not \"%2\"").arg(QLatin1String(name), item);
        return false;
      }
      numbers->insert(n);
    }
  }
  // Checked only after every value has been read, so a bad value is reported before this conflict.
  if (p.isSet("listen") && p.isSet("port")) {
    *error = QStringLiteral("--listen and --port exclude each other");
    return false;
  }
  if (p.isSet("telnet") && !p.isSet("listen")) {
    *error = QStringLiteral("--telnet goes with --listen");
    return false;
  }
  o.telnet = p.isSet("telnet");
  // Empty when --file is not given.
  o.file = p.value("file");
  b.refuseFirstAttempt = p.isSet("refuse-first");
  b.silent = p.isSet("silent");
  b.pace = p.isSet("pace");
  b.twice = p.isSet("twice");
  b.noise = p.isSet("noise");
  b.plainAcceptance = p.isSet("plain-acceptance");
  o.trace = p.isSet("trace");
  o.replace = p.isSet("replace");
  // Only recorded: an invalid argument elsewhere still fails the parse, even with --help.
  o.help = p.isSet("help");
  *out = o;
  return true;
}
