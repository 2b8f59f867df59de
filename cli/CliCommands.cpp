#include "cli/CliCommands.h"

#include <QFileInfo>
#include <unistd.h>

#include "cli/CliJson.h"
#include "cli/CliPorts.h"
#include "cli/CliTransfer.h"
#include "config/ConfigFile.h"
#include "i18n/LanguageTables.h"
#include "i18n/TextSlots.h"
#include "link/ResultLines.h"
#include "link/ServiceLog.h"
#include "link/ValueConversion.h"
#include "link/WireFrames.h"
#include "params/ParamFile.h"
#include "params/ParamFileTable.h"
#include "params/ParamTable.h"
#include "params/ValueCell.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/FileStore.h"

namespace {

void Print(FILE* f, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
  fputc('\n', f);
}

// The parameter file as the program opens it; false with the reason in *why.
bool LoadFile(const QString& path, ParamFile* file, QString* why) {
  QByteArray bytes;
  if (!ReadWholeFile(path, &bytes, why, kMaxParamFileBytes)) return false;
  ParamFileError error;
  if (!ReadParamFile(bytes, file, &error)) {
    *why = error.describe();
    return false;
  }
  return true;
}

// NUM as the file writes it; a heading, an unknown or a malformed number is no row.
int RowOfNumber(const QString& num, QString* why) {
  bool digits = !num.isEmpty() && num.size() <= 3;
  for (QChar c : num) digits = digits && c.isDigit();
  if (!digits) {
    *why = QStringLiteral("\"%1\" is no parameter number (up to three digits)").arg(num);
    return 0;
  }
  const QByteArray wanted = num.toLatin1();
  int row = 0;
  ForEachEntry([&](int i) {
    if (!row && !IsHeadingRow(i) && ParNum[i].trimmed() == wanted) row = i;
  });
  if (!row) *why = QStringLiteral("the file has no parameter %1").arg(num);
  return row;
}

// What storing from the window writes after the same transfer: the value cells as the grid
// shows them, the control line and the memo as the file held them.
bool StoreSet(const QString& path, const ParamFile& loaded, QString* why) {
  ForEachEntry([](int i) { ParWert[i] = FormatValueCell(ParWert[i]).left(5); });
  const ParamFile file = ParamFileFromTable(loaded.control, loaded.memo);
  return StoreFileSafely(path, WriteParamFile(file), why);
}

QStringList UnwritableValues(const QList<int>& rows) {
  QStringList problems;
  for (int r : rows)
    if (const QString problem = UnwritableValue(r); !problem.isEmpty()) problems << problem;
  return problems;
}

QList<int> AllParamRows() {
  QList<int> rows;
  for (int r = FirstParamRow(); r != 0; r = NextParamRow(r)) rows << r;
  return rows;
}

int Check(const CliOptions& o, FILE* out, FILE* err) {
  ParamFile file;
  QString why;
  if (!LoadFile(o.file, &file, &why)) {
    Print(out, QStringLiteral("file:       %1").arg(o.file));
    Print(out, QStringLiteral("readable:   no"));
    Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  TakeOverParamFile(file);
  const QString control = platform::DecodeCp850(file.control);
  Print(out, QStringLiteral("file:       %1").arg(o.file));
  Print(out, QStringLiteral("parameters: %1").arg(ParamRowCount()));
  Print(out, QStringLiteral("control:    %1").arg(control));
  Print(out, QStringLiteral("dialect:    %1").arg(KindForDesignation(control)));
  Print(out, QStringLiteral("readable:   yes"));
  const QStringList unwritable = UnwritableValues(AllParamRows());
  if (unwritable.isEmpty()) {
    Print(out, QStringLiteral("values:     every value can be written"));
    return ExitDone;
  }
  Print(out, QStringLiteral("values:     %1 cannot be written: %2")
                 .arg(unwritable.size())
                 .arg(unwritable.join(QStringLiteral(", "))));
  return ExitFileOrPort;
}

// The outcome lines of one command as the window shows them: the list, the heading of the
// result panel, the final status text where the command reached its end.
void PrintOutcome(CliTransfer& link, FILE* out) {
  const ConsoleView& view = link.view();
  for (const QString& line : view.lines()) Print(out, line);
  if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
  const CommandResult result = link.state().Result;
  if (result == CommandResult::Done || result == CommandResult::Identical || result == CommandResult::NotIdentical)
    Print(out, view.status());
}

bool Failed(const RowOutcome& o) {
  return o.kind == RowOutcome::Kind::Refused || o.kind == RowOutcome::Kind::Different;
}

// 0 for a clean end, 1 for a refused row or a difference.
int StatusOf(const TransferEngineState& state) {
  if (state.Result == CommandResult::NotIdentical || state.Result == CommandResult::StoppedByControl)
    return ExitDifferences;
  for (const RowOutcome& o : state.Outcomes)
    if (Failed(o)) return ExitDifferences;
  return ExitDone;
}

// "COM3 (/dev/ttyS2)": which port a port error is about, as the tool was told to use it.
QString g_portLabel;

int FailureOf(const CliRunEnd& end, FILE* err) {
  switch (end.kind) {
    case CliRunEnd::Ended: return ExitDone;
    case CliRunEnd::NoAnswer:
      Print(err, TxtNoAnswer);
      return ExitNoAnswer;
    case CliRunEnd::PortError:
      Print(err, QStringLiteral("parlix-cli: %1: %2").arg(g_portLabel, end.error));
      return ExitFileOrPort;
    case CliRunEnd::Interrupted:
      Print(err, QStringLiteral("parlix-cli: interrupted; nothing stored"));
      return ExitInterrupted;
  }
  return ExitFileOrPort;
}

// Reads row back and compares it with what was written, as the compare command does;
// ParWert keeps the written value.
int VerifyOne(CliTransfer& link, int row, const QString& control, FILE* out, FILE* err) {
  const QByteArray written = ParWert[row];
  const CliRunEnd end = link.Run(TransferCommands::ReadOne, row, control);
  const QByteArray received = ParWert[row];
  ParWert[row] = written;
  if (end.kind != CliRunEnd::Ended) return FailureOf(end, err);
  PrintOutcome(link, out);
  if (StatusOf(link.state()) != ExitDone) return ExitDifferences;
  if (!ValuesDiffer(written, FormatValueCell(received))) return ExitDone;
  Print(out, DifferenceLine(ParNum[row], written, FormatValueCell(received)));
  Print(out, TxtCompareHeading);
  Print(out, TxtNotIdentical);
  return ExitDifferences;
}

// The commands after the first, as far as they run, and the file stored; the exit status.
int Finish(const CliOptions& o, CliTransfer& link, TransferCommands command, int row, const ParamFile& file,
           const QString& control, FILE* out, FILE* err) {
  QString why;
  int status = StatusOf(link.state());
  if (!o.out.isEmpty()) {
    if (!StoreSet(o.out, file, &why)) {
      Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.out, why));
      return ExitFileOrPort;
    }
  }
  if (o.verify && status == ExitDone) {
    if (command == TransferCommands::WriteAll) {
      const CliRunEnd check = link.Run(TransferCommands::Compare, 0, control);
      if (check.kind != CliRunEnd::Ended) return FailureOf(check, err);
      PrintOutcome(link, out);
      status = StatusOf(link.state());
    } else {
      status = VerifyOne(link, row, control, out, err);
    }
  }
  return status;
}

// Each command of this run into the service log, with the run's exit status; a log that
// cannot be written is said on standard error and changes nothing else.
void KeepRecords(CliTransfer& link, int status, FILE* err) {
  ServiceLog log;
  log.onFailure = [err](const QString& message) { Print(err, QStringLiteral("parlix-cli: %1").arg(message)); };
  for (ServiceRecord& record : link.TakeRecords()) {
    record.exitStatus = status;
    log.Keep(record);
  }
}

// Compare, then write the differing rows among `rows` (all when empty) and read them back.
// 0 when every chosen row matches in the end: read back as the PC holds it, no refusal of
// its own in the compare or the apply, and no stop of the whole transfer.
int Apply(CliTransfer& link, const QList<int>& rows, const QString& control, FILE* out, FILE* err) {
  const auto chosenRow = [&rows](int row) { return rows.isEmpty() || rows.contains(row); };
  QList<int> chosen;
  QList<int> chosenRows;
  qsizetype compareLines = 0;
  bool compared = false;
  QList<RowOutcome> outcomes;  // the compare's, then the apply's
  const CliRunEnd end = link.Run(TransferCommands::Compare, 0, control, [&](TransferEngine& engine) {
    PrintOutcome(link, out);
    compared = true;
    compareLines = link.view().lines().size();
    outcomes = engine.State().Outcomes;
    const QList<CompareDifference>& differences = engine.State().Differences;
    for (int i = 0; i < differences.size(); ++i)
      if (chosenRow(differences[i].row)) chosen << i, chosenRows << differences[i].row;
    return !chosen.isEmpty() && engine.WriteMarkedDifferences(chosen);
  });
  if (end.kind != CliRunEnd::Ended) return FailureOf(end, err);
  const ConsoleView& view = link.view();
  if (!compared) {
    PrintOutcome(link, out);
    return ExitDifferences;
  }
  bool stopped = false;
  if (!chosen.isEmpty()) {
    // The apply's own lines, then what still differs of the chosen rows.
    for (qsizetype i = compareLines; i < view.lines().size(); ++i) Print(out, view.lines()[i]);
    for (int i : chosen)
      if (!view.settled().contains(i)) Print(out, view.lines()[view.differenceLines()[i]]);
    if (!view.shownHeading().isEmpty()) Print(out, view.shownHeading());
    if (!view.status().isEmpty()) Print(out, view.status());
    outcomes += link.state().Outcomes;
    stopped = link.state().Result == CommandResult::StoppedByControl;
  }

  if (stopped) return ExitDifferences;
  QList<int> matched;
  for (const RowOutcome& o : outcomes) {
    if (o.stopsTransfer) return ExitDifferences;
    if (o.kind == RowOutcome::Kind::Refused && chosenRow(o.row)) return ExitDifferences;
    if (o.kind == RowOutcome::Kind::Same) matched << o.row;
  }
  // Each chosen difference must have been read back as the PC holds it.
  for (int row : chosenRows)
    if (!matched.contains(row)) return ExitDifferences;
  return ExitDone;
}

int Transfer(const CliOptions& o, FILE* out, FILE* err) {
  const config::Values settings = config::ReadConfiguration();
  const int port = o.port ? o.port : settings.comPort;
  const int lang = o.lang ? o.lang : settings.sprache;
  i18n::AssignStartSlots(lang);
  g_portLabel = QStringLiteral("COM%1 (%2)").arg(port).arg(platform::PortDevicePath(port));

  ParamFile file;
  QString why;
  if (!LoadFile(o.file, &file, &why)) {
    Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  TakeOverParamFile(file);
  int row = 0;
  if (o.command == CliOptions::ReadOne || o.command == CliOptions::WriteOne) {
    row = RowOfNumber(o.num, &why);
    if (!row) {
      Print(err, QStringLiteral("parlix-cli: %1\n\n%2").arg(why, CliSynopsis()));
      return ExitUsage;
    }
  }
  QList<int> applyRows;
  for (const QString& num : o.nums) {
    const int r = RowOfNumber(num, &why);
    if (!r) {
      Print(err, QStringLiteral("parlix-cli: %1\n\n%2").arg(why, CliSynopsis()));
      return ExitUsage;
    }
    applyRows << r;
  }
  // Nothing goes to the control that it would not hold as it stands: the window's check.
  if (o.command == CliOptions::WriteAll || o.command == CliOptions::WriteOne ||
      o.command == CliOptions::Apply) {
    const QStringList unwritable =
        UnwritableValues(o.command == CliOptions::WriteOne ? QList<int>{row} : AllParamRows());
    if (!unwritable.isEmpty()) {
      Print(err, QStringLiteral("parlix-cli: %1: nothing sent; these values cannot be written: %2")
                     .arg(o.file, unwritable.join(QStringLiteral(", "))));
      return ExitFileOrPort;
    }
  }
  // OUT is checked before the transfer, so a long read is not lost to an unwritable path.
  if (!o.out.isEmpty() && !QFileInfo(QFileInfo(o.out).absolutePath()).isDir()) {
    Print(err, QStringLiteral("parlix-cli: %1: no such folder; nothing read").arg(o.out));
    return ExitFileOrPort;
  }
  const QString control = platform::DecodeCp850(file.control);
  TransferCommands command = TransferCommands::None;
  switch (o.command) {
    case CliOptions::ReadAll: command = TransferCommands::ReadAll; break;
    case CliOptions::WriteAll: command = TransferCommands::WriteAll; break;
    case CliOptions::Compare: command = TransferCommands::Compare; break;
    case CliOptions::ReadOne: command = TransferCommands::ReadOne; break;
    case CliOptions::WriteOne: command = TransferCommands::WriteOne; break;
    case CliOptions::Apply: command = TransferCommands::WriteMarked; break;
    default: return ExitUsage;
  }

  // A link of its own, as at program start: dialect 0, not confirmed, nothing running.
  CliTransfer link(port, lang, isatty(fileno(err)) ? err : nullptr);
  link.SetFileName(QFileInfo(o.file).absoluteFilePath());
  if (command == TransferCommands::WriteMarked) {
    const int status = Apply(link, applyRows, control, out, err);
    KeepRecords(link, status, err);
    return status;
  }
  const CliRunEnd end = link.Run(command, row, control);
  int status = FailureOf(end, err);
  if (end.kind == CliRunEnd::Ended) {
    PrintOutcome(link, out);
    status = Finish(o, link, command, row, file, control, out, err);
  }
  KeepRecords(link, status, err);
  return status;
}

int RunTextCommand(const CliOptions& o, FILE* out, FILE* err) {
  switch (o.command) {
    case CliOptions::Help:
      fputs(CliUsage().toUtf8().constData(), out);
      return ExitDone;
    case CliOptions::Version:
      Print(out, QStringLiteral("parlix-cli 1.0 (Parlix PC Software, Version XP 1.0)"));
      return ExitDone;
    case CliOptions::Check: return Check(o, out, err);
    case CliOptions::Ports: return ListPorts(o.json, out);
    case CliOptions::None: return ExitUsage;
    default: return Transfer(o, out, err);
  }
}

}  // namespace

int RunCliCommand(const CliOptions& o, FILE* out, FILE* err) {
  if (!o.device.isEmpty()) platform::UseDeviceForEveryPort(o.device);
  const bool transfer = o.command != CliOptions::Help && o.command != CliOptions::Version &&
                        o.command != CliOptions::Ports;
  if (o.json && transfer) return RunAsJson(o, out, err, RunTextCommand);
  return RunTextCommand(o, out, err);
}
