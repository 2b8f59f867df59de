#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "link/LinkState.h"

struct CommandRequest;

// What the transfer engine drives. The window implements them with its port, its timer and
// its widgets; the command-line tool with the same port on standard output; the tests with
// recording fakes.

// The serial line. Any call may raise the port's error; the engine ends its command then.
class TransferPort {
 public:
  virtual ~TransferPort() = default;
  virtual void DiscardOutput() = 0;
  virtual void DiscardInput() = 0;
  // The frame's bytes in order, handed over at once; a closed port opens on send.
  virtual void Send(const QByteArray& frame) = 0;
  virtual void SetOpen(bool open) = 0;
  virtual void SetComNumber(int port) = 0;
};

// The 500 ms reply time-out.
class ReplyTimer {
 public:
  virtual ~ReplyTimer() = default;
  // When stopped: a fresh interval starts. When running: it goes on from the earlier start.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  // A fresh interval of `ms` (the quiet wait after the last answer of a write); the next
  // Start is a reply time-out again.
  virtual void StartFor(int ms) = 0;
  // A steady clock in microseconds: when bytes came and frames went.
  virtual int64_t NowUs() const = 0;
};

// What the user sees of a command.
class TransferView {
 public:
  virtual ~TransferView() = default;
  // A command begins: caption and the three result texts in the current language, the
  // activity lights watching.
  virtual void CommandStarting() = 0;
  virtual void SetStatus(const QString& text) = 0;          // status line under the bar
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // ParWert of row `row` now holds `text`: the grid's value cell is to show it.
  virtual void ValueStored(int row, const QByteArray& text) = 0;
  virtual void ClearResultLines() = 0;
  virtual void AddResultLine(const QString& line) = 0;
  // The line just added is difference `index` of the compare (TransferEngineState::
  // Differences): one the user may mark and apply. A view that offers no applying ignores
  // this and the two below.
  virtual void DifferenceListed(int /*index*/) {}
  // Difference `index` is settled (the control now holds the PC's value, or the PC took the
  // control's); or, not settled, its line now reads `line`.
  virtual void DifferenceSettled(int /*index*/) {}
  virtual void DifferenceLineChanged(int /*index*/, const QString& /*line*/) {}
  // The link has changed since the compare: none of its differences can be applied now.
  virtual void DifferencesWithdrawn() {}
  virtual void SetHeading(const QString& text) = 0;          // heading of the result panel
  virtual void ShowResultPanel() = 0;
  virtual void ShowOk(bool visible) = 0;
  // The control never answered: the error box with TxtNoAnswer.
  virtual void NoAnswer() = 0;
  // Closes the window; the window's close then calls the engine's FormClose.
  virtual void CloseWindow() = 0;
  // The command has ended with `result`, after what it showed for that end. A command cut
  // short (Stopped, PortError) has shown nothing of its end: the view says so itself.
  virtual void CommandEnded(CommandResult /*result*/) {}
  // Found the dialect, nothing was written: these values cannot be written in it
  // (`NUM = "VALUE" (limits MIN .. MAX)` each).
  virtual void ValuesNotWritable(const QStringList& /*problems*/) {}
  // The control answers as a dialect-2 control where the file's control line names
  // dialect 1: nothing was written.
  virtual void DialectMismatch() {}
};

// What the service log keeps of each command. Optional: the engine calls it when one is set.
// Values are the set's texts (code page 850), as the grid and the result lines show them.
class TransferRecorder {
 public:
  virtual ~TransferRecorder() = default;
  // `command` begins in dialect `kind`.
  virtual void CommandBegins(TransferCommands command, const CommandRequest& request, int kind) = 0;
  // What became of one row.
  virtual void RowDone(const RowOutcome& outcome) = 0;
  virtual void ErrorListed(const QString& line) = 0;
  // What the line did that a technician should know of (answers too early for it).
  virtual void LineNote(const QString& /*note*/) {}
  // The command is over, in dialect `kind`; `error` is the port's text for a port error.
  virtual void CommandEnds(CommandResult result, int kind, const QString& error) = 0;
};
