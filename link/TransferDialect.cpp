// The transfer engine and the dialect: the reads that find it before a write, and a read
// whose reply the file's control line rules out.
#include "link/TransferEngine.h"
#include "link/ValueConversion.h"
#include "params/ParameterSet.h"

namespace {
constexpr int kDialect1 = 1, kDialect2 = 2;  // bits of ReplyDialects
}  // namespace

QList<int> TransferEngine::RowsToWrite() const {
  QList<int> rows;
  if (link_.TransferCommand == TransferCommands::WriteOne) return {s_.RequestRow};
  for (int r = set_->FirstParamRow(); r != 0; r = set_->NextParamRow(r)) rows << r;
  return rows;
}

void TransferEngine::ProbeAnswered(const ReplyMatcher::Decision& d) {
  timer_.Stop();
  if (link_.LinkKind != 0) {
    const int kind = KindForDesignation(s_.Control);
    if (kind == 1) {
      const int fits = ReplyDialects(d.cls, d.bytes, *set_, RowInHand());
      if (fits == kDialect2) {
        EndWrongDialect(false);
        return;
      }
      // A dialect-1 write to a dialect-2 control stores a scaled byte: none goes out while
      // the replies fit both.
      if (fits != kDialect1) {
        ProbeOn();
        return;
      }
    }
    link_.LinkKind = kind;
  }
  ProbeConfirmed();
}

void TransferEngine::ProbeRefused() {
  timer_.Stop();
  // A refusal of the dialect-1/2 form tells neither from the other.
  if (link_.LinkKind != 0 && KindForDesignation(s_.Control) == 1) {
    ProbeOn();
    return;
  }
  ProbeConfirmed();
}

// The next row is read; the rows to write first, then the others of the set.
void TransferEngine::ProbeOn() {
  const int single = link_.TransferCommand == TransferCommands::WriteOne ? s_.RequestRow : 0;
  const int at = RowInHand();
  int next = single && at == single ? set_->FirstParamRow() : set_->NextParamRow(at);
  if (next != 0 && next == single) next = set_->NextParamRow(next);
  if (next == 0) {
    EndWrongDialect(true);
    return;
  }
  s_.ProbeRow = next;
  BuildFrame(next);
  SendFrame();
}

// The dialect is known: the values are checked for it, then written.
void TransferEngine::ProbeConfirmed() {
  s_.Probing = false;
  link_.KindConfirmed = true;
  QStringList problems;
  for (int row : RowsToWrite())
    if (const QString p = UnwritableValue(*set_, row, link_.LinkKind); !p.isEmpty()) problems << p;
  if (!problems.isEmpty()) {
    link_.RunningOp = OperationFor(link_.TransferCommand, link_.LinkKind);
    port_.SetOpen(false);
    view_.ShowOk(true);
    view_.ValuesNotWritable(problems);
    EndCommand(CommandResult::NotWritable);
    return;
  }
  StartCommand();
}

bool TransferEngine::RuledOutByControlLine(const ReplyMatcher::Decision& d, int row) {
  if (d.form != ReplyForm::Value || KindForDesignation(s_.Control) != 1) return false;
  if (ReplyDialects(d.cls, d.bytes, *set_, row) != kDialect2) return false;
  EndWrongDialect(false);
  return true;
}

// The control answers as a dialect-2 control (or the replies never told) where the file's
// control line names dialect 1: nothing is written, and what this command read is taken
// back, so that nothing read in the wrong dialect is stored or kept.
void TransferEngine::EndWrongDialect(bool undecided) {
  s_.DialectUndecided = undecided;
  if (!undecided) {
    link_.LinkKind = 2;
    link_.KindConfirmed = true;
  }
  for (int i = int(s_.Outcomes.size()) - 1; i >= 0; --i) {
    const RowOutcome& o = s_.Outcomes[i];
    if (o.kind == RowOutcome::Kind::Read && live_) {
      live_->ParWert[o.row] = o.pc;
      view_.ValueStored(o.row, o.pc);
    }
    if (o.kind == RowOutcome::Kind::Read || o.kind == RowOutcome::Kind::Same || o.kind == RowOutcome::Kind::Different)
      s_.Outcomes.removeAt(i);
  }
  s_.Differences.clear();
  s_.DifferenceFound = false;
  view_.ClearResultLines();
  port_.SetOpen(false);
  view_.ShowOk(true);
  view_.DialectMismatch();
  EndCommand(CommandResult::WrongDialect);
}
