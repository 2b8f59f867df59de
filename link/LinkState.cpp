#include "link/LinkState.h"

int LinkKind = 0;
bool KindConfirmed = false;
int RunningOp = 0;
int TransferCommand = 0;
bool TransferBusy = false;
