/*
 * Maps dialect-2 error numbers to their text slot in i18n::Texts and to whether they stop a
 * transfer, by a linear search of one fixed table; 6 and any unlisted number find no entry.
 */
#include "link/ControlErrors.h"


namespace {
using i18n::Texts;

struct ErrorEntry {
  int number;
  QString Texts::*text;
  bool stops;
};

const ErrorEntry kErrors[] = {
    {1, &Texts::TxtParamUnknown, false},   {2, &Texts::TxtValueTooSmall, false},
    {3, &Texts::TxtValueTooBig, false},    {4, &Texts::TxtProgrammingMode, true},
    {5, &Texts::TxtFinishSeam, true},      {7, &Texts::TxtValueInvalid, false},
};

const ErrorEntry* Find(int number) {
  for (const ErrorEntry& e : kErrors)
    if (e.number == number) return &e;
  return nullptr;
}
}  // namespace

QString i18n::Texts::*ErrorTextSlot(int number) {
  const ErrorEntry* e = Find(number);
  return e ? e->text : nullptr;
}

QString ErrorText(const i18n::Texts& texts, int number) {
  QString Texts::*slot = ErrorTextSlot(number);
  // A member pointer picks the field, so one table serves the texts of every language.
  return slot ? texts.*slot : QString();
}

bool ErrorStopsTransfer(int number) {
  const ErrorEntry* e = Find(number);
  return e && e->stops;
}
