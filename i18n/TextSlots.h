#pragma once
#include <QString>

// Texts of the current language that messages, list headings and print words read at the
// moment they are shown. Empty at start; only the language routines assign them.
extern QString TxtNoParamSelected;
extern QString TxtNoFileLoaded;
extern QString TxtCannotOpenFile;
extern QString TxtQuitQuestion;
extern QString TxtValueOutOfLimits;
extern QString TxtNoAnswer;
extern QString TxtTransmissionError;
extern QString TxtErrorListHeading;
extern QString TxtParamNotPresent;
extern QString TxtParamUnknown;
extern QString TxtValueTooSmall;
extern QString TxtValueTooBig;
extern QString TxtValueInvalid;
extern QString TxtProgrammingMode;
extern QString TxtFinishSeam;
extern QString TxtCompareHeading;
extern QString TxtParamList;
extern QString TxtPage;
extern QString TxtNum;
extern QString TxtValue;
extern QString TxtFunction;
extern QString TxtMin;
extern QString TxtMax;
extern QString TxtDate;
extern QString TxtControl;
extern QString TxtFile;
extern QString TxtMemo;
extern QString TxtTransferDone;
extern QString TxtIdentical;
extern QString TxtNotIdentical;
