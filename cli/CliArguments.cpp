/*
 * Turns parlix-cli's argument list into CliOptions and holds the help text. ParseCliArguments
 * walks the words once: options may appear anywhere, the first plain word is looked up as the
 * command in kCommands, and later words become operands. Serve and history then go to their own
 * checkers. Every other command has its operand count and option misuse checked, with a fleet's
 * inner command taking the place of fleet for those checks. Finally the operands are spread over
 * num, file, out and nums in that order. CliUsage joins the synopsis, the details and the backup,
 * history and serve texts.
 */
#include "cli/CliArguments.h"

#include <algorithm>
#include <iterator>

#include "cli/CliHistory.h"
#include "cli/CliServe.h"
#include "history/MachineNames.h"
#include "link/Snapshots.h"
#include "serial/DeviceUrl.h"

namespace {

// hasOut means the last operand is OUT and also allows --partial; canVerify allows --verify.
struct CommandWord {
  const char* word;
  CliOptions::Command command;
  int operands;  // after the word: NUM, FILE, OUT as needed; apply: FILE and any NUMs
  bool hasOut;
  bool canVerify;
};

// Each command appears once, so lookups in either direction are unique. history and serve list 0
// operands because their own checkers take their operands. read's 3 are NUM FILE OUT, and write's
// 2 are NUM FILE.
const CommandWord kCommands[] = {
    {"read-all", CliOptions::ReadAll, 2, true, false},
    {"write-all", CliOptions::WriteAll, 1, false, true},
    {"compare", CliOptions::Compare, 1, false, false},
    {"read", CliOptions::ReadOne, 3, true, false},
    {"write", CliOptions::WriteOne, 2, false, true},
    {"apply", CliOptions::Apply, 1, false, false},
    {"check", CliOptions::Check, 1, false, false},
    {"ports", CliOptions::Ports, 0, false, false},
    {"fleet", CliOptions::Fleet, 3, false, false},
    {"history", CliOptions::History, 0, false, false},
    {"serve", CliOptions::Serve, 0, false, false},
};

// The commands a fleet run gives every machine.
const CliOptions::Command kFleetCommands[] = {CliOptions::ReadAll, CliOptions::Compare, CliOptions::WriteAll};

// An exact, case-sensitive match against the table; an unknown word gives nullptr.
const CommandWord* WordOf(const QString& word) {
  for (const CommandWord& c : kCommands)
    if (word == QLatin1String(c.word)) return &c;
  return nullptr;
}

// fleet MACHINES COMMAND FILE [OUTDIR]: the command word after the machines file, and its
// operands. Fills o and returns the command's word; nullptr with *error.
const CommandWord* TakeFleetOperands(const QStringList& operands, CliOptions* o, QString* error) {
  // operands[0] is MACHINES and operands[1] the inner command word. With fewer than 2 operands the
  // error asks for a command; otherwise it names the word, including real commands such as "read"
  // that a fleet does not run.
  const CommandWord* command = operands.size() >= 2 ? WordOf(operands[1]) : nullptr;
  if (!command || std::find(std::begin(kFleetCommands), std::end(kFleetCommands), command->command) ==
                      std::end(kFleetCommands)) {
    *error = operands.size() < 2 ? QStringLiteral("fleet takes MACHINES and a command (read-all, compare, write-all)")
                                 : QStringLiteral("fleet runs read-all, compare or write-all, not \"%1\"").arg(operands[1]);
    return nullptr;
  }
  // For example, "fleet m.txt read-all a.par out" has 4 operands, which is 2 plus read-all's 2.
  // compare and write-all need exactly 3.
  if (operands.size() != 2 + command->operands) {
    *error = QStringLiteral("fleet MACHINES %1 takes %2 operand(s) after %1, %3 given")
                 .arg(QLatin1String(command->word))
                 .arg(command->operands)
                 .arg(operands.size() - 2);
    return nullptr;
  }
  o->machines = operands[0];
  o->fleetCommand = command->command;
  o->file = operands[2];
  // For read-all the fourth operand is OUTDIR, kept in o->out.
  if (command->hasOut) o->out = operands[3];
  return command;
}

// Options that name one port, or belong to one machine's commands, have no place in a
// fleet run; --only and --jobs have none elsewhere.
QString FleetMisuse(bool fleet, const CliOptions& o) {
  // The fleet-only checks come first, so a fleet with both --port and --machine reports only
  // --port.
  if (fleet && (o.port || !o.device.isEmpty()))
    return QStringLiteral("fleet takes no --port or --device: the machines file names each machine's device");
  if (fleet && !o.machine.isEmpty())
    return QStringLiteral("fleet takes no --machine: the machines file names each machine");
  if (fleet && o.partial) return QStringLiteral("--partial belongs to read-all and read, not to fleet");
  if (!fleet && (!o.only.isEmpty() || o.jobs)) return QStringLiteral("--only and --jobs belong to fleet");
  return {};
}

// --backup belongs to the commands that write a whole set.
bool TakeBackupOption(const QString& arg, CliOptions* o) {
  if (arg != QLatin1String("--backup")) return false;
  o->backup = true;
  return true;
}

bool BackupAllowed(const CliOptions& o, CliOptions::Command command, QString* error) {
  // Without --backup every command passes.
  if (!o.backup || command == CliOptions::WriteAll || command == CliOptions::Apply) return true;
  *error = QStringLiteral("--backup belongs to write-all and apply");
  return false;
}

// A whole number in lo..hi.
bool RangeValue(const QString& text, int lo, int hi, int* out) {
  // toInt fails on empty text, signs mixed with other characters, or non-digits, and *out is left
  // untouched on failure. For example, "0" fails for 1..50 while "50" passes.
  bool ok = false;
  const int v = text.toInt(&ok, 10);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// ports shows the mapping, so it takes nothing that changes it; check has no JSON form.
QString PortsOrCheckMisuse(CliOptions::Command command, const CliOptions& o) {
  // ports rejects --lang as well, while check also rejects --json.
  if (command == CliOptions::Ports && (o.port || o.lang || !o.device.isEmpty()))
    return QStringLiteral("ports takes no --port, --lang or --device");
  if (command == CliOptions::Check && (o.json || !o.device.isEmpty()))
    return QStringLiteral("check takes no --device or --json");
  return {};
}

}  // namespace

// Returns true as soon as --help or --version appears, without looking at any later word or
// raising its errors. After "--", the first word is the command if none has been seen yet, and
// every word after the command is an operand, even one that starts with '-'. Otherwise a word
// starting with '-' and longer than one character must be a known option.
bool ParseCliArguments(const QStringList& args, CliOptions* o, QString* error) {
  QStringList operands;
  const CommandWord* command = nullptr;
  bool optionsEnded = false;  // after "--" every word is a command word or an operand
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!optionsEnded && a == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded && command) {
      operands << a;
      continue;
    }
    if (optionsEnded) {
      if (!(command = WordOf(a))) {
        *error = QStringLiteral("unknown command \"%1\"").arg(a);
        return false;
      }
      continue;
    }
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      o->command = CliOptions::Help;
      return true;
    }
    if (a == QLatin1String("--version")) {
      o->command = CliOptions::Version;
      return true;
    }
    if (a == QLatin1String("--port") || a == QLatin1String("--lang")) {
      // The next word is taken as the value even when it starts with '-'; RangeValue then rejects
      // it.
      if (i + 1 >= args.size()) {
        *error = QStringLiteral("%1 needs a value").arg(a);
        return false;
      }
      const QString value = args[++i];
      const bool port = a == QLatin1String("--port");
      // Ports run 1..50 and languages 1..5. Repeating either option keeps the last value.
      if (!RangeValue(value, 1, port ? 50 : 5, port ? &o->port : &o->lang)) {
        *error = port ? QStringLiteral("--port takes a COM number 1..50, not \"%1\"").arg(value)
                      : QStringLiteral("--lang takes 1..5 (1 German, 2 English, 3 French, "
                                       "4 Italian, 5 Spanish), not \"%1\"")
                            .arg(value);
        return false;
      }
      continue;
    }
    if (a == QLatin1String("--verify")) {
      o->verify = true;
      continue;
    }
    if (a == QLatin1String("--partial")) {
      o->partial = true;
      continue;
    }
    if (TakeBackupOption(a, o)) continue;
    // A result of 0 means the word is not one of TakeValuedOption's options. A negative result
    // ends parsing with false, and a positive one skips that many following words.
    if (const int taken = TakeValuedOption(args, i, o, error)) {
      if (taken < 0) return false;
      i += taken;
      continue;
    }
    if (a == QLatin1String("--json")) {
      o->json = true;
      continue;
    }
    if (a == QLatin1String("--only")) {
      // A following word that is empty or starts with '-' is refused, so an option is never taken
      // as a name. Names accumulate across repeated --only, and empty parts are dropped, so "a,,b"
      // gives a and b.
      if (i + 1 >= args.size() || args[i + 1].isEmpty() || args[i + 1].startsWith(QLatin1Char('-'))) {
        *error = QStringLiteral("--only needs machine names: NAME,...");
        return false;
      }
      o->only += args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
      continue;
    }
    if (a == QLatin1String("--jobs")) {
      // A missing value becomes an empty string, which RangeValue rejects, so the error quotes "".
      const QString value = i + 1 < args.size() ? args[++i] : QString();
      if (!RangeValue(value, 1, 100000, &o->jobs)) {
        *error = QStringLiteral("--jobs takes how many machines run at once (1 or more), not \"%1\"").arg(value);
        return false;
      }
      continue;
    }
    if (a == QLatin1String("--device")) {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
        *error = QStringLiteral(
            "--device needs the path of a serial device or a device server's address "
            "(rfc2217://HOST:PORT, socket://HOST:PORT)");
        return false;
      }
      o->device = args[++i];
      std::string why;
      // Only values that look like a URL are parsed here, and the null target means the address is
      // just validated. A plain device path is kept as given.
      if (netdev::LooksLikeUrl(o->device.toStdString()) &&
          !netdev::ParseDeviceUrl(o->device.toStdString(), nullptr, &why)) {
        *error = QStringLiteral("--device ") + QString::fromStdString(why);
        return false;
      }
      continue;
    }
    if (a == QLatin1String("--machine")) {
      if (i + 1 >= args.size()) {
        *error = QStringLiteral("--machine needs the machine's name");
        return false;
      }
      o->machine = args[++i];
      // The error shows the name through ShownName rather than the raw argument.
      if (const history::NameRule rule = history::CheckMachineName(o->machine); rule != history::NameRule::Ok) {
        *error = QStringLiteral("--machine \"%1\": %2").arg(history::ShownName(o->machine), history::NameRuleText(rule));
        return false;
      }
      continue;
    }
    // A lone "-" is not an option and falls through as a command word or operand.
    if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      *error = QStringLiteral("unknown option %1").arg(a);
      return false;
    }
    if (!command) {
      command = WordOf(a);
      if (!command) {
        *error = QStringLiteral("unknown command \"%1\"").arg(a);
        return false;
      }
      continue;
    }
    operands << a;
  }
  if (!command) {
    *error = QStringLiteral("no command given");
    return false;
  }
  const bool serve = command->command == CliOptions::Serve;
  // This runs for every command, told whether it is serve. serve then needs no operand counting of
  // its own here.
  if (!CheckServeWords(*o, serve, operands, error)) return false;
  if (serve) {
    o->command = CliOptions::Serve;
    return true;
  }
  if (command->command == CliOptions::History) {
    o->command = CliOptions::History;
    // All operands, starting with history's subcommand word, are kept for CheckHistoryWords.
    o->history = operands;
    return CheckHistoryWords(*o, error);
  }
  // Fleet's own --machine misuse is reported by FleetMisuse below.
  if (!o->machine.isEmpty() && (command->command == CliOptions::Check || command->command == CliOptions::Ports)) {
    *error = QStringLiteral("--machine belongs to the transfer commands");
    return false;
  }
  const bool fleet = command->command == CliOptions::Fleet;
  if (const QString why = FleetMisuse(fleet, *o); !why.isEmpty()) {
    *error = why;
    return false;
  }
  if (fleet) {
    // The fleet's inner command replaces fleet from here on, so --verify, --partial and --backup
    // are judged against it. For example, fleet with read-all and --verify gives "--verify belongs
    // to write-all and write".
    command = TakeFleetOperands(operands, o, error);
    if (!command) return false;
  }
  const bool moreNums = command->command == CliOptions::Apply;
  // apply needs at least FILE and takes any NUMs after it, while every other command needs its
  // exact count. Fleet operands were already counted by TakeFleetOperands.
  if (!fleet && (moreNums ? operands.size() < command->operands : operands.size() != command->operands)) {
    *error = QStringLiteral("%1 takes %2 operand(s), %3 given")
                 .arg(QLatin1String(command->word))
                 .arg(command->operands)
                 .arg(operands.size());
    return false;
  }
  if (o->verify && !command->canVerify) {
    *error = QStringLiteral("--verify belongs to write-all and write");
    return false;
  }
  if (o->partial && !command->hasOut) {
    *error = QStringLiteral("--partial belongs to read-all and read");
    return false;
  }
  if (!BackupAllowed(*o, command->command, error)) return false;
  if (command->command == CliOptions::Check && (o->port || o->lang)) {
    *error = QStringLiteral("check takes no --port or --lang");
    return false;
  }
  if (const QString why = PortsOrCheckMisuse(command->command, *o); !why.isEmpty()) {
    *error = why;
    return false;
  }
  // A fleet's machines, file and out were filled by TakeFleetOperands, so nothing is assigned
  // below.
  if (fleet) {
    o->command = CliOptions::Fleet;
    return true;
  }
  o->command = command->command;
  // Operands are taken in order. For example, "read 12 a.par b.par" sets num "12", file a.par and
  // out b.par, and "apply a.par 12 15" sets file a.par and nums 12 and 15.
  int k = 0;
  if (o->command == CliOptions::ReadOne || o->command == CliOptions::WriteOne)
    o->num = operands[k++];
  if (command->operands > 0) o->file = operands[k++];
  if (command->hasOut) o->out = operands[k++];
  if (moreNums) o->nums = operands.mid(k);
  return true;
}

// Reverse lookup in the table; a command missing from it, such as Help or Version, gives an empty
// word.
QString CliCommandWord(CliOptions::Command command) {
  for (const CommandWord& c : kCommands)
    if (c.command == command) return QLatin1String(c.word);
  return {};
}

// The parts are joined by one newline each, and every part already ends in a newline, which leaves
// a blank line between sections.
QString CliUsage() {
  return CliSynopsis() + QStringLiteral("\n") + CliDetails() + QStringLiteral("\n") +
         CliBackupDetails() + QStringLiteral("\n") + CliHistoryDetails() + QStringLiteral("\n") + CliServeDetails();
}

QString CliSynopsis() {
  return QStringLiteral(
      "usage: parlix-cli [--port N] [--lang 1..5] [--machine NAME] read-all  FILE OUT [--partial]\n"
      "       parlix-cli [--port N] [--lang 1..5] [--machine NAME] write-all FILE [--verify] [--backup]\n"
      "       parlix-cli [--port N] [--lang 1..5] [--machine NAME] compare   FILE\n"
      "       parlix-cli [--port N] [--lang 1..5] [--machine NAME] read  NUM FILE OUT [--partial]\n"
      "       parlix-cli [--port N] [--lang 1..5] [--machine NAME] write NUM FILE [--verify]\n"
      "       parlix-cli [--port N] [--lang 1..5] [--machine NAME] apply FILE [NUM...] [--backup]\n"
      "       parlix-cli [--lang 1..5] [--json] fleet MACHINES read-all  FILE OUTDIR [--only NAME,...] [--jobs N]\n"
      "       parlix-cli [--lang 1..5] [--json] fleet MACHINES compare   FILE [--only NAME,...] [--jobs N]\n"
      "       parlix-cli [--lang 1..5] [--json] fleet MACHINES write-all FILE [--verify] [--backup] [--only NAME,...] [--jobs N]\n"
      "       parlix-cli check FILE\n"
      "       parlix-cli [--json] ports\n"
      "       parlix-cli history [NAME]\n"
      "       parlix-cli [--json] history diff NAME [A [B]]\n"
      "       parlix-cli history show NAME REV OUT\n"
      "       parlix-cli history log NAME NUM\n"
      "       parlix-cli history remote [URL]\n"
      "       parlix-cli history push\n"
      "       parlix-cli history pull\n"
      "       parlix-cli history approve NAME FILE [-m MESSAGE]\n"
      "       parlix-cli history approve --machines MACHINES FILE [-m MESSAGE]\n"
      "       parlix-cli [--json] history drift [NAME]\n"
      "       parlix-cli [--lang 1..5] serve [--listen HOST:PORT] [--token-file FILE] [--pull-every MINUTES]\n"
      "       parlix-cli --help | --version\n");
}

QString CliDetails() {
  return QStringLiteral(
      "FILE is a parameter file, OUT the file the values read are stored in (it may be\n"
      "FILE). NUM is a parameter number of FILE. --port N uses COMn (default: the port of\n"
      "the configuration file), --lang the language of the texts (1 German, 2 English,\n"
      "3 French, 4 Italian, 5 Spanish; default: the configured one). --verify reads the\n"
      "written parameters back and compares them. apply compares FILE with the control,\n"
      "writes the parameters that differ (only the NUMs given, when given) and reads them\n"
      "back; it exits 0 when every one of them matches in the end.\n"
      "read and read-all store OUT only when every parameter asked for was read; --partial\n"
      "stores it also when the control refused or stopped some (those keep FILE's values).\n"
      "Ctrl-C, SIGTERM and SIGHUP stop a run: nothing is stored, and a write says how many\n"
      "parameters reached the control before the stop.\n"
      "\n"
      "--device PATH uses the serial device PATH for this run instead of what COMn names (no\n"
      "link is written; the port number still names the port in the service log). PATH may\n"
      "be a serial device server on the network: rfc2217://HOST:PORT (Telnet with the COM\n"
      "port option; the line is set to 9600 Bd 8N1 there) or socket://HOST:PORT (raw TCP;\n"
      "the server sets the line up). HOST may be a name, an IPv4 address or [IPv6]. --json\n"
      "prints one JSON document on standard output instead of the text: the command, port,\n"
      "device, dialect, each command run with every row's outcome, and the exit status.\n"
      "ports lists COM1..COM4 with the devices they name, and the serial devices present.\n"
      "\n"
      "fleet runs read-all, compare or write-all on many machines at once. MACHINES is a text\n"
      "file, one machine a line: NAME DEVICE, where DEVICE is COMn, a device path such as\n"
      "/dev/serial/by-id/..., rfc2217://HOST:PORT or socket://HOST:PORT; \"#\" starts a comment.\n"
      "NAME is a machine name as --machine takes it: each machine keeps its history under it.\n"
      "read-all stores OUTDIR/NAME.par for each machine read whole (OUTDIR is made when\n"
      "missing). --only NAME,... runs only the machines named; --jobs N runs at most N at once\n"
      "(default: all). A machine that fails never stops the others. Standard error shows a\n"
      "live line per machine on a terminal, else one line per machine as it ends; standard\n"
      "output gets a table of every machine's outcome (with --json one document). The exit\n"
      "status is 0 when every machine is done or identical, else the highest of theirs.\n"
      "\n"
      "Exit status: 0 done (or identical), 1 error lines or differences left, 2 the control did\n"
      "not answer, 3 file or port error (also OUT not writable, standard output failing),\n"
      "4 the control stopped the transfer (error 4 or 5: programming mode, seam not\n"
      "finished), 64 usage error, 130 interrupted.\n");
}

// %1 is replaced by kSnapshotsKept, the number of snapshots retained.
QString CliBackupDetails() {
  return QStringLiteral(
      "Snapshots: every read-all and compare keeps what the control held in\n"
      "<root>/snapshots/ as a parameter file named by date, time and control line (the\n"
      "newest %1 are kept); write-all of such a file puts those values back.\n"
      "--backup (write-all, apply) first keeps the control's values in a snapshot (its\n"
      "name says \"backup\" after the time; each machine's newest backup is kept) and\n"
      "writes nothing unless it was stored (exit status 3). For write-all this costs one\n"
      "read of every row before the writes; apply's own compare is that read.\n")
      .arg(kSnapshotsKept);
}
