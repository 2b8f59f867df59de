// parlix-cli read-all, write-all, compare, read and write: OUT stored after a read, and
// --verify after a write.
#include <memory>

#include "cli/CliRun.h"
#include "link/ResultLines.h"
#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/FileStore.h"

namespace cli {

namespace {

// The set as storing writes it, with the control line and the memo as the file held them.
bool StoreSet(ParameterSet& set, const QString& path, const ParamFile& loaded, QString* why) {
  return StoreParamFile(path, set.Store(loaded.control, loaded.memo), why);
}

// Reads row back into a set of its own and compares it with what was written, as the
// compare command does; the run's set keeps the written value.
int VerifyOne(CliTransfer& link, int row, const QString& control, const QString& written, CliStream& out,
              CliStream& err) {
  const ParameterSet& set = link.set();
  auto readBack = std::make_unique<ParameterSet>(set);
  const CliRunEnd end = link.Run(TransferCommands::ReadOne, row, control, {}, readBack.get());
  const QByteArray value = set.ParWert[row];
  const QByteArray received = readBack->ParWert[row];
  if (end.kind != CliRunEnd::Ended) return FailureOf(link, end, err, written);
  PrintOutcome(link, out);
  if (const int status = StatusOf(link.state()); status != ExitDone) return status;
  if (!ValuesDiffer(value, FormatValueCell(received))) return ExitDone;
  Print(out, DifferenceLine(set.ParNum[row], value, FormatValueCell(received)));
  Print(out, link.texts().TxtCompareHeading);
  Print(out, link.texts().TxtNotIdentical);
  return ExitDifferences;
}

// OUT after a read of `asked` rows: stored when every one of them was read, or with
// --partial. False when storing failed.
bool StoreRead(const CliOptions& o, ParameterSet& set, const TransferEngineState& state, qsizetype asked,
               const ParamFile& file, CliStream& err) {
  QList<int> read;
  for (const RowOutcome& outcome : state.Outcomes)
    if (outcome.kind == RowOutcome::Kind::Read && !read.contains(outcome.row)) read << outcome.row;
  if (read.size() < asked) {
    const QString count = QStringLiteral("%1 of %2 parameters read").arg(read.size()).arg(asked);
    if (!o.partial) {
      Print(err,
            QStringLiteral("parlix-cli: %1: nothing stored; only %2 (--partial stores them)").arg(o.out, count));
      return true;
    }
    Print(err, QStringLiteral("parlix-cli: %1: stored with %2; the others keep the values of %3")
                   .arg(o.out, count, o.file));
  }
  QString why;
  if (StoreSet(set, o.out, file, &why)) return true;
  Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.out, why));
  return false;
}

}  // namespace

int Finish(const CliOptions& o, CliTransfer& link, TransferCommands command, int row, qsizetype asked,
           const QString& written, const ParamFile& file, const QString& control, CliStream& out, CliStream& err) {
  int status = StatusOf(link.state());
  if (!o.out.isEmpty() && !StoreRead(o, link.set(), link.state(), asked, file, err)) return ExitFileOrPort;
  if (o.verify && status == ExitDone) {
    if (command == TransferCommands::WriteAll) {
      const CliRunEnd check = link.Run(TransferCommands::Compare, 0, control);
      if (check.kind != CliRunEnd::Ended) return FailureOf(link, check, err, written);
      PrintOutcome(link, out);
      status = StatusOf(link.state());
    } else {
      status = VerifyOne(link, row, control, written, out, err);
    }
  }
  return status;
}

}  // namespace cli
