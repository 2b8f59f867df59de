// Trust on the line: controls whose answers go wrong as a line's do (doubled at a chosen gap,
// late, stray bytes in front, an acceptance without checksum, a stop among them), in the
// three dialects, on the rig's clock. Whatever the line does, no row is reported written
// that the control does not hold, a row is reported once, the walk never leaves the set, and
// nothing goes out once the control has said stop.
#include <algorithm>

#include "EngineRig.h"
#include "support/TestRows.h"

namespace {

// The control answers 20 ms after a request has crossed the line.
constexpr int64_t kThinkUs = 20000;

const char* const kControlOf[3] = {"DA220", "QM52 V1.0", "DA220"};

struct Due {
  int64_t at;
  QByteArray bytes;
};

bool IsStop(const QByteArray& bytes) { return bytes.contains("%FF0004") || bytes.contains("%FF0005"); }

// Runs the command against `control` until it ends: each answer, held-back ones included,
// arrives when its bytes have crossed the line, or the reply timer runs out first. Returns
// how many frames had gone out when the first stop arrived (-1: none came).
int RunOnLine(EngineRig& rig, SimResponder& control, int limit = 400) {
  std::vector<Due> due;
  int seen = 0;
  int sentAtStop = -1;
  while (rig.Running() && rig.port.sent.size() < limit) {
    for (; seen < rig.port.sent.size(); ++seen) {
      const std::optional<SimRequest> request = ParseRequest(rig.port.sent[seen]);
      if (!request) continue;
      const int64_t came = rig.port.sentAt[seen];
      const int64_t answered = came + WireUs(rig.port.sent[seen]) + kThinkUs;
      if (const std::optional<QByteArray> reply = control.respond(*request)) due.push_back({answered, *reply});
      for (const SimLateReply& l : control.takeLateReplies())
        due.push_back({(l.afterAnswer ? answered : came) + int64_t(l.afterMs) * 1000, l.bytes});
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    if (!due.empty() && (!rig.timer.running || due.front().at + WireUs(due.front().bytes) <= rig.timer.deadline)) {
      const Due d = due.front();
      due.erase(due.begin());
      rig.timer.now = std::max(rig.timer.now, d.at + WireUs(d.bytes));
      if (sentAtStop < 0 && IsStop(d.bytes)) sentAtStop = int(rig.port.sent.size());
      rig.engine.SerialPort1DataAvail(d.bytes);
    } else if (rig.timer.running) {
      rig.Tick();
    } else {
      ADD_FAILURE() << "a command runs, sends nothing and waits for nothing";
      break;
    }
  }
  return sentAtStop;
}

const char* Word(RowOutcome::Kind kind) {
  switch (kind) {
    case RowOutcome::Kind::Read: return "read";
    case RowOutcome::Kind::Written: return "written";
    case RowOutcome::Kind::Same: return "same";
    case RowOutcome::Kind::Different: return "different";
    case RowOutcome::Kind::Refused: return "refused";
    case RowOutcome::Kind::NotAnswered: return "not-answered";
    case RowOutcome::Kind::Stopped: return "stopped";
    case RowOutcome::Kind::Unconfirmed: return "unconfirmed";
  }
  return "?";
}

QString Report(const TransferEngineState& state) {
  QStringList out;
  for (const RowOutcome& o : state.Outcomes)
    out << QString::fromLatin1(o.num) + ' ' + Word(o.kind) + (o.stopsTransfer ? " stop" : "");
  return out.join(", ");
}

struct TrustRow : NamedRow {
  TransferCommands command;
  std::function<void(SimBehaviour&)> faults;
  int dialects;  // bit d: the row runs in dialect d
  CommandResult result;
  const char* report;  // the outcomes, in order
};

constexpr int kAll = 7, kFramed = 6, kDialect2 = 4;

std::vector<TrustRow> Rows() {
  using C = TransferCommands;
  using R = CommandResult;
  const char* allWritten = "001 written, 002 written, 003 written, 004 written, 005 written";
  return {
      {{"a clean line"}, C::WriteAll, [](SimBehaviour&) {}, kAll, R::Done, allWritten},
      {{"002 accepted twice back to back"}, C::WriteAll, [](SimBehaviour& b) { b.twiceNumbers = {{2, 0}}; }, kAll,
       R::Done, allWritten},
      // The copy comes when 003's answer could: taken for it, 003's refusal is the surplus.
      {{"002 accepted again when 003's answer could come, 003 refused"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.twiceNumbers = {{2, 25}};
         b.refuseNumbers = {{3, 3}};
       },
       kAll, R::Done, "001 written, 002 written, 003 refused, 004 written, 005 written"},
      {{"the last acceptance 560 ms late"}, C::WriteAll, [](SimBehaviour& b) { b.lateNumbers = {{5, 560}}; }, kAll,
       R::Done, allWritten},
      {{"the last acceptance 560 ms late and again 30 ms after"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.lateNumbers = {{5, 560}};
         b.twiceNumbers = {{5, 30}};
       },
       kAll, R::Done, allWritten},
      {{"stray bytes before every answer"}, C::WriteAll,
       [](SimBehaviour& b) { b.strayBefore = {1, 2, 3, 4, 5}; }, kFramed, R::Done, allWritten},
      {{"stray bytes before every plain acceptance"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.strayBefore = {1, 2, 3, 4, 5};
         b.plainAcceptance = true;
       },
       kFramed, R::Done, allWritten},
      {{"stop from 004 on"}, C::WriteAll, [](SimBehaviour& b) { b.stopFrom = 4; }, kDialect2, R::StoppedByControl,
       "001 written, 002 written, 003 written, 004 refused stop"},
      // The stop comes in 003's answer's place, after a copy of 002's was taken for 003.
      {{"a stop that comes as a surplus"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.twiceNumbers = {{2, 25}};
         b.stopFrom = 3;
       },
       kDialect2, R::StoppedByControl, "001 unconfirmed, 002 unconfirmed, 003 unconfirmed, 004 refused stop"},
      {{"002 accepted again when 003's could come, stop from 004 on"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.twiceNumbers = {{2, 25}};
         b.stopFrom = 4;
       },
       kDialect2, R::StoppedByControl,
       "001 unconfirmed, 002 unconfirmed, 003 unconfirmed, 004 unconfirmed, 005 refused stop"},
      // The walk is over when the stop comes: nothing owes it, and nothing is read back.
      {{"the last row's stop comes after a copy of 004's acceptance"}, C::WriteAll,
       [](SimBehaviour& b) {
         b.twiceNumbers = {{4, 25}};
         b.stopFrom = 5;
       },
       kDialect2, R::StoppedByControl,
       "001 unconfirmed, 002 unconfirmed, 003 unconfirmed, 004 unconfirmed, 005 refused stop"},
      {{"write one, its acceptance 560 ms late"}, C::WriteOne, [](SimBehaviour& b) { b.lateNumbers = {{1, 560}}; },
       kAll, R::Done, "001 written"},
      {{"write one refused, the first refusal 560 ms late"}, C::WriteOne,
       [](SimBehaviour& b) {
         b.lateNumbers = {{1, 560}};
         b.refuseNumbers = {{1, 3}};
       },
       kAll, R::Refused, "001 refused"},
      {{"read-all, 002 refused twice back to back"}, C::ReadAll,
       [](SimBehaviour& b) {
         b.refuseNumbers = {{2, 1}};
         b.twiceNumbers = {{2, 0}};
       },
       kAll, R::Done, "001 read, 002 refused, 003 read, 004 read, 005 read"},
  };
}

class LineTrust : public testing::TestWithParam<std::tuple<int, TrustRow>> {};

TEST_P(LineTrust, TheReportIsWhatTheControlHolds) {
  const auto& [dialect, row] = GetParam();
  if (!(row.dialects & (1 << dialect))) GTEST_SKIP() << "not a fault of dialect " << dialect;
  EngineRig rig;
  LoadTable(rig.set, ::Rows(5));
  SimBehaviour behaviour;
  behaviour.dialect = dialect;
  row.faults(behaviour);
  SimResponder control(behaviour);
  for (int r = 1; r <= 5; ++r) control.setValue(rig.set.ParNum[r], uint16_t(10 * r));
  rig.Assume(dialect, true);
  rig.Start(row.command, 1, QString::fromLatin1(kControlOf[dialect]));
  const int sentAtStop = RunOnLine(rig, control);
  ASSERT_FALSE(rig.Running());
  const TransferEngineState& state = rig.engine.State();
  EXPECT_EQ(Report(state), QString::fromLatin1(row.report));
  EXPECT_EQ(state.Result, row.result);
  for (const RowOutcome& o : state.Outcomes) {
    if (o.kind != RowOutcome::Kind::Written) continue;
    EXPECT_EQ(control.value(o.num), uint16_t(o.pc.trimmed().toInt())) << "reported written: " << o.num.constData();
  }
  // Every frame names a row of the set.
  for (const QByteArray& frame : rig.port.sent) {
    const std::optional<SimRequest> request = ParseRequest(frame);
    ASSERT_TRUE(request);
    EXPECT_GT(rig.set.FindEntry(request->number), 0) << frame.toHex(' ').constData();
  }
  if (row.result == CommandResult::StoppedByControl) {
    EXPECT_EQ(rig.port.sent.size(), sentAtStop) << "frames went out after the control said stop";
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, LineTrust, testing::Combine(testing::Values(0, 1, 2), testing::ValuesIn(Rows())),
                         DialectRowName());

}  // namespace
