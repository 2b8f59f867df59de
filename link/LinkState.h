#pragma once

// The state of the link to the control, shared by the main window and the transfer
// window for the whole run. Plain module-level data; only the user-interface thread
// touches it.

// Wire dialect 0, 1 or 2 the transfer engine speaks; 0 at start.
extern int LinkKind;
// A reply has confirmed LinkKind; while false a time-out tries the next dialect.
extern bool KindConfirmed;
// Operation in progress (1, 2, 10..12, 20..22), 0 for none.
extern int RunningOp;
// Command chosen on the main window, one of the TransferCommands below.
extern int TransferCommand;
// The transfer window is running a command.
extern bool TransferBusy;

enum TransferCommands : int {
  WriteOne = 1,
  ReadOne = 2,
  WriteAll = 3,
  ReadAll = 4,
  Compare = 5,
  // After a compare: the marked differences written to the control and read back.
  WriteMarked = 6,
  // The same moment: the control's values of the marked differences taken into the table.
  // Nothing is sent; the service log keeps it like a command.
  TakeMarked = 7,
};
