/*
 * Maps a command and a dialect to an Operation, and classifies operations by number range. The
 * all-parameter values count down from their Kind0 value, so the dialect is the distance from it.
 */
#include "link/LinkState.h"

Operation OperationFor(TransferCommands command, int kind) {
  if (kind < 0 || kind > 2) return Operation::None;
  switch (command) {
    case TransferCommands::WriteOne:
    case TransferCommands::ReadOne: return kind == 0 ? Operation::SingleKind0 : Operation::Single;
    // Applying is written like write-all; its read-back goes on as a read-all.
    case TransferCommands::WriteMarked:
    // Dialect 1 gives 12 − 1 = 11, WriteAllKind1; the range check above keeps the result within
    // 10..12.
    case TransferCommands::WriteAll: return Operation(int(Operation::WriteAllKind0) - kind);
    case TransferCommands::ReadAll:
    case TransferCommands::Compare: return Operation(int(Operation::ReadAllKind0) - kind);
    default: return Operation::None;
  }
}

Operation ReadingOf(Operation op) {
  if (!IsWriteAll(op)) return op;
  // WriteAllKind1 (11) becomes 11 − 10 + 20 = 21, ReadAllKind1.
  return Operation(int(op) - int(Operation::WriteAllKind2) + int(Operation::ReadAllKind2));
}

bool IsSingle(Operation op) { return op == Operation::Single || op == Operation::SingleKind0; }
bool IsWriteAll(Operation op) { return op >= Operation::WriteAllKind2 && op <= Operation::WriteAllKind0; }
bool IsReadAll(Operation op) { return op >= Operation::ReadAllKind2 && op <= Operation::ReadAllKind0; }
bool IsAllCommand(Operation op) { return IsWriteAll(op) || IsReadAll(op); }

int KindOfAll(Operation op) {
  if (IsWriteAll(op)) return int(Operation::WriteAllKind0) - int(op);
  if (IsReadAll(op)) return int(Operation::ReadAllKind0) - int(op);
  return -1;
}
