#pragma once
#include <QByteArray>
#include <QList>

// The names of the link's commands and operations, and the state of one link. Each
// transfer engine holds its own LinkSession, so two engines share nothing.

// A command chosen on the main window (or by parlix-cli).
enum class TransferCommands : int {
  None = 0,
  WriteOne = 1,
  ReadOne = 2,
  WriteAll = 3,
  ReadAll = 4,
  Compare = 5,
  // After a compare: the marked differences written to the control and read back.
  WriteMarked = 6,
  // The same moment: the control's values of the marked differences taken into the set.
  // Nothing is sent; the service log keeps it like a command.
  TakeMarked = 7,
};

// The operation in progress: the command's walk and the dialect it was started in. The
// numbers are the ones the engine has always reported, in this one table.
enum class Operation : int {
  None = 0,
  Single = 1,        // write or read one, dialect 1 or 2
  SingleKind0 = 2,   // write or read one, dialect 0
  WriteAllKind2 = 10,
  WriteAllKind1 = 11,
  WriteAllKind0 = 12,
  ReadAllKind2 = 20,  // read-all and compare
  ReadAllKind1 = 21,
  ReadAllKind0 = 22,
};

// The operation of `command` started in dialect `kind` (None for no such pair).
Operation OperationFor(TransferCommands command, int kind);
// The walk over all rows, reading, in the same dialect (the read-back of written rows).
Operation ReadingOf(Operation op);
bool IsSingle(Operation op);
bool IsWriteAll(Operation op);
bool IsReadAll(Operation op);
bool IsAllCommand(Operation op);
// The dialect an all-parameter operation was started in; -1 for the others.
int KindOfAll(Operation op);

// The state of one link to a control, for the whole run of the program (or of parlix-cli).
struct LinkSession {
  // Wire dialect 0, 1 or 2 the engine speaks; 0 at start.
  int LinkKind = 0;
  // A reply has confirmed LinkKind; while false a time-out tries the next dialect.
  bool KindConfirmed = false;
  // Operation in progress.
  Operation RunningOp = Operation::None;
  // Command the window (or parlix-cli) asked for.
  TransferCommands TransferCommand = TransferCommands::None;
  // A command runs, or its window is still open.
  bool TransferBusy = false;
};

// What became of one row of a command, as data: the result lines, the exit status of
// parlix-cli and the service log are all made from these.
struct RowOutcome {
  enum class Kind {
    Read,         // the control's value stored into the row (pc: old value, control: new)
    Written,      // the control accepted pc
    Same,         // a compare or read-back found the control holding the PC's value
    Different,    // a compare or read-back found control where the PC holds pc
    Refused,      // the control refused the row; code: dialect-2 error number, else 0
    NotAnswered,  // the row in hand when the control stopped answering
    Stopped,      // the row in hand when the command was stopped (closed, reset, port error)
    // Its write went out and an answer came, but something unexpected on the line meant the
    // answer may have been another frame's, and no read-back settled it: the control may or
    // may not hold pc.
    Unconfirmed,
  };
  Kind kind = Kind::Read;
  int row = 0;
  QByteArray num;      // ParNum of the row
  QByteArray pc;       // ParWert of the row when it happened
  QByteArray control;  // the value text received, where one was
  int code = 0;
  bool stopsTransfer = false;  // a refusal that ended the whole command (error 4 or 5)
  // Read: the value stored is no whole number within the row's limits, nor a switch text;
  // the text names it as `NUM = "VALUE" (limits MIN .. MAX)`.
  QString outsideLimits;
  // The line the result list shows for it (an error or difference line); empty for none.
  QString line;
  // Stopped or NotAnswered: its write frame went out unanswered, so the control may hold it.
  bool inFlight = false;
};

// How a command ended, as data.
enum class CommandResult {
  None,          // not ended (or nothing ran)
  Done,          // every row answered; " DATENÜBERTRAGUNG BEENDET"
  Identical,     // a compare found no difference
  NotIdentical,  // a compare found differences
  Refused,       // a single-parameter command refused
  StoppedByControl,  // dialect-2 error 4 or 5: no further frame
  NothingToDo,   // no row to transfer
  NoAnswer,
  PortError,
  Stopped,       // window closed, link reset or Ctrl-C before the end
  NotWritable,   // a value cannot be written in the dialect found: nothing written
  WrongDialect,  // the control answers in a dialect the file's control line rules out
};
