#pragma once
#include <QString>

namespace i18n {

// The texts of one language that messages, list headings and print words read at the
// moment they are shown. Empty until a language is assigned (LanguageTables.h); each window
// and each run holds its own, so a second language cannot overwrite the first.
struct Texts {
  QString TxtNoParamSelected;
  QString TxtNoFileLoaded;
  QString TxtCannotOpenFile;
  QString TxtQuitQuestion;
  QString TxtValueOutOfLimits;
  QString TxtNoAnswer;
  QString TxtTransmissionError;
  QString TxtErrorListHeading;
  QString TxtParamNotPresent;
  QString TxtParamUnknown;
  QString TxtValueTooSmall;
  QString TxtValueTooBig;
  QString TxtValueInvalid;
  QString TxtProgrammingMode;
  QString TxtFinishSeam;
  QString TxtCompareHeading;
  QString TxtParamList;
  QString TxtPage;
  QString TxtNum;
  QString TxtValue;
  QString TxtFunction;
  QString TxtMin;
  QString TxtMax;
  QString TxtDate;
  QString TxtControl;
  QString TxtFile;
  QString TxtMemo;
  QString TxtTransferDone;
  QString TxtIdentical;
  QString TxtNotIdentical;
};

// The start-up forms and the transfer status texts of language lang (1..5), as parlix-cli
// speaks them; all empty outside 1..5.
const Texts& TextsFor(int lang);

}  // namespace i18n
