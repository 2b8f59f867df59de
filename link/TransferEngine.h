#pragma once
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "i18n/Texts.h"
#include "link/ReplyMatcher.h"
#include "link/TransferInterfaces.h"
#include "link/WireFrames.h"

class ParameterSet;

// What a command starts with, taken when the transfer window becomes active.
struct CommandRequest {
  TransferCommands command = TransferCommands::None;
  int selectedRow = 0;  // grid row of a single-parameter command; kept for the whole command
  QString control;      // control designation the main window shows (decides dialect 1 or 2)
  int comPort = 1;      // ComPort
  QString fileName;     // the parameter file in the window, for the service log
  QString device;       // the device comPort stands for in this run (--device); empty: its link
  ParameterSet* set = nullptr;  // the set this command works on; none: the engine's own
};

// A difference line of the last compare: the row and its number, the value text received for it (what a
// read of the row would store), the line as listed, and whether it has been settled since.
struct CompareDifference {
  int row = 0;
  QByteArray num;  // ParNum of the row then: another file opened since makes it no longer apply
  QByteArray received;
  QString line;
  bool settled = false;
};

// The state of the command in hand. The link's own state is the engine's LinkSession; the
// rows are those of the engine's set.
struct TransferEngineState {
  QByteArray TxFrame;     // the frame last built; repeats resend it
  QByteArray LastReply;   // the reply last taken as an answer, from its first byte
  int SendsOfFrame = 0;   // how often TxFrame went out
  // The next frame waits for answers still owed to the one before (after a time-out), so
  // that none of them is taken as its answer.
  bool Holding = false;
  // A write on a link whose dialect is not confirmed reads its first row first, and further
  // rows (ProbeRow) while the replies fit dialects 1 and 2 alike.
  bool Probing = false;
  int ProbeRow = 0;
  // The command ended WrongDialect because no reply told dialect 1 from dialect 2.
  bool DialectUndecided = false;
  // After the last answer of a write, the rest of the reply interval: an answer nothing owes
  // then shows that answers were shifted.
  bool Settling = false;
  // Where this walk's outcomes begin.
  int WalkFrom = 0;
  // Something unexpected happened on the line during the walk (an answer nothing owed, a
  // late one, stray bytes, a resend after a time-out): an answer without a number may then
  // belong to another frame. The rows sent up to then are not reported written on such an
  // answer alone: they are read back, and the rows not read back by the end are reported
  // unconfirmed.
  bool LineDoubt = false;
  int DoubtThrough = -1;   // outcomes before this one are in doubt ...
  QSet<int> DoubtRows;     // ... and those of these rows (their frames were out then)
  QSet<int> ReadBackRows;  // rows whose doubt a read-back settled
  int LastSentRow = 0;     // the row whose frame went out last
  bool StopSeen = false;   // the control said stop: nothing more goes out
  int EarlyAnswers = 0;    // answers that came before their frame could have crossed the line
  // The rows of uncertain outcome read back (writes) or again (reads) before the end.
  bool Verifying = false;
  QList<int> VerifyRows;
  int VerifyAt = 0;
  // The row whose write frame went out and has no answer yet; kept when a command is cut
  // short: that row may have reached the control.
  int RowInFlight = 0;
  int64_t LastSendUs = 0;      // when TxFrame last went out
  int64_t LongestReplyUs = 0;  // the longest a send of this walk waited for its answer
  int TimeoutRetries = 0;   // time-outs answered by resending TxFrame
  int RefusalRepeats = 0;   // refusals of the current frame
  bool ReadRequest = false;
  bool AllMode = false;     // the frame belongs to an all-parameter command: row TransferCursor
  bool ErrorsListed = false;
  bool CompareMode = false;
  bool DifferenceFound = false;
  int TransferCursor = 0;   // row in hand of an all-parameter command
  int RequestRow = 0;       // row of a single-parameter command, as selected at its start
  QString Control;
  CommandRequest Request;  // what the window's activation gave, for the service log
  // Differences of the last compare, in table order; kept until the window closes.
  QList<CompareDifference> Differences;
  // The link has changed since the compare (another port, a reset): whatever control is on
  // the line now is not the one its differences came from, so they are no longer applied.
  bool DifferencesWithdrawn = false;
  // WriteMarked: the differences chosen (indexes), those of the phase in hand, where it is.
  QList<int> ApplyChosen;
  QList<int> ApplyRows;
  int ApplyAt = 0;
  bool ApplyReading = false;  // the written rows are being read back
  // What became of each row of the last command (an apply's writes and read-backs are a
  // command of their own), and how it ended.
  QList<RowOutcome> Outcomes;
  CommandResult Result = CommandResult::None;
  bool CommandOpen = false;  // begun and not yet ended
};

// What became of row `row` of the set now: its number and value as they stand.
RowOutcome OutcomeOf(const ParameterSet& set, RowOutcome::Kind kind, int row, const QByteArray& control = {},
                     int code = 0);

// Runs one transfer command against the control: one frame at a time,
// 500 ms per reply, repeats, dialect detection, the walk over the parameter rows, values into
// the set, compare, and the result lines. Every input is one step on the user-interface
// thread and none waits. A port error raised inside a step ends the running command (timer
// off, RunningOp 0, OK shown, port closed) and is raised again, once, to the caller.
class TransferEngine {
 public:
  // Works on `set` (unless a command names another) and speaks `texts`, which outlive the
  // engine; two engines share nothing else.
  TransferEngine(ParameterSet& set, const i18n::Texts& texts, TransferPort& port, ReplyTimer& timer,
                 TransferView& view);
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // The transfer window became active: starts request.command unless one runs.
  void FormActivate(const CommandRequest& request);
  // Bytes the port received (its data-available event, all Count bytes taken).
  void SerialPort1DataAvail(const QByteArray& bytes);
  // The reply timer ran out.
  void Timer1Timer();
  // The OK button: closes the window through the view.
  void OKClick();
  // The window closes (OK, close box, or after no answer): ends any command, closes the port.
  void FormClose();
  // Escape (or the close box) on the transfer window while a command runs: the command ends
  // as stopped and the port closes; the window stays, at OK.
  void StopCommand();
  // After a compare, while the window is open and no command runs: writes the marked
  // differences (indexes into Differences) to the control in table order, then reads each
  // written row back; a row that now matches is settled. False when there is nothing to do.
  bool WriteMarkedDifferences(const QList<int>& marked);
  // The same moment: the control's values of the marked differences into the set, as a
  // read stores them; nothing is sent. Returns how many were taken.
  int TakeMarkedDifferences(const QList<int>& marked);
  // Differences the user can still mark and apply, now: none once the link has changed
  // since the compare.
  bool CanApplyDifferences() const;

  // Escape on the main window: back to dialect 0 unconfirmed, no command, the port reopened
  // on comPort. The differences of a compare are withdrawn.
  void ResetLink(int comPort);
  // The options dialog chose another port: an open port moves to it at once. Differences
  // compared on another port are withdrawn, and an apply under way stops.
  void ChoosePort(int comPort);
  // Takes the link as being in dialect `kind`, confirmed or not, before any command (a
  // control whose dialect is known; the tests).
  void AssumeLink(int kind, bool confirmed);

  const TransferEngineState& State() const { return s_; }
  const LinkSession& Link() const { return link_; }
  // The service log's recorder; nullptr for none.
  void SetRecorder(TransferRecorder* recorder) { recorder_ = recorder; }

 private:
  template <typename Step>
  void Guarded(Step step);
  void StartCommand();
  void RestartWithNextKind();
  void BuildFrame(int row);
  void SendFrame();
  void TakeDecisions();
  void ActOn(const ReplyMatcher::Decision& d);
  void Unexpected(bool shifted);
  bool HonourStop(const ReplyMatcher::Decision& d);
  void UnconfirmDoubtful();
  bool Doubtful(int outcome) const;
  void SettleDoubt(int row, bool holdsPc);
  // After the last answer of a walk: the quiet wait where it is owed, then the read-back
  // of uncertain rows where there are any, then `finish`.
  void SettleThen(std::function<void()> finish);
  void Settled();
  QList<int> UncertainRows() const;
  bool StartVerifying();
  void VerifyNext();
  void Verified(int row, const QByteArray& text, bool refused, int refusal);
  void FinishVerified();
  void RebuildLines();
  void ProbeAnswered(const ReplyMatcher::Decision& d);
  void ProbeRefused();
  void ProbeOn();
  void ProbeConfirmed();
  bool RuledOutByControlLine(const ReplyMatcher::Decision& d, int row);
  void EndWrongDialect(bool undecided);
  QList<int> RowsToWrite() const;
  void ReleaseHeldFrame();
  bool NextRow();
  void NextFrameOrFinish(Operation op, bool afterRefusal);
  QList<int> UnsettledInTableOrder(const QList<int>& marked) const;
  void StartMarkedWrites();
  bool AnyUnsettled() const;
  void RefreshLines(const QList<int>& indexes);
  void WithdrawDifferences();
  bool StartReadingBack();
  void ReadBack(const QByteArray& text);
  void StoreValue(int row, const QByteArray& text);
  int RowInHand() const;
  void TakeValue(int row, const QByteArray& text);
  int KindOnPositive() const;
  void PositiveReply();
  void NegativeReply();
  void FinalRefusalOfSingle(Operation op);
  void StopByControl(int row, int error);
  void FinishAfterPositive(Operation op);
  void FinishAfterRefusal(Operation op);
  void EndAtOnce(const QString& status, CommandResult result);
  void ListError(const QString& line);
  void BeginCommand(TransferCommands command, const CommandRequest& request);
  RowOutcome& Record(RowOutcome::Kind kind, int row, const QByteArray& control = {}, int code = 0);
  void EndCommand(CommandResult result, const QString& error = {});
  void EndWithoutAnswer();
  void EndAfterPortError();

  ParameterSet& own_;
  ParameterSet* set_;  // the set of the command in hand, or of the last one
  // A write or compare works on the values as they stood at its start: edits made meanwhile
  // stay in the live set for the next command.
  ParameterSet* live_ = nullptr;
  std::unique_ptr<ParameterSet> frozen_;
  const i18n::Texts& texts_;
  TransferPort& port_;
  ReplyTimer& timer_;
  TransferView& view_;
  LinkSession link_;
  TransferEngineState s_;
  ReplyMatcher matcher_;
  std::function<void()> finish_;  // what ends the walk once it has settled
  TransferRecorder* recorder_ = nullptr;
};

template <typename Step>
void TransferEngine::Guarded(Step step) {
  try {
    step();
  } catch (...) {
    // Once the command has ended nothing repeats the failing call, so the caller shows
    // the error once.
    if (link_.RunningOp != Operation::None || link_.TransferBusy) EndAfterPortError();
    throw;
  }
}
