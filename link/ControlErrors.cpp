#include "link/ControlErrors.h"

#include "i18n/TextSlots.h"

namespace {
struct ErrorEntry {
  int number;
  const QString* text;
  bool stops;
};

const ErrorEntry kErrors[] = {
    {1, &TxtParamUnknown, false},   {2, &TxtValueTooSmall, false},
    {3, &TxtValueTooBig, false},    {4, &TxtProgrammingMode, true},
    {5, &TxtFinishSeam, true},      {7, &TxtValueInvalid, false},
};

const ErrorEntry* Find(int number) {
  for (const ErrorEntry& e : kErrors)
    if (e.number == number) return &e;
  return nullptr;
}
}  // namespace

const QString* ErrorTextSlot(int number) {
  const ErrorEntry* e = Find(number);
  return e ? e->text : nullptr;
}

QString ErrorText(int number) {
  const QString* slot = ErrorTextSlot(number);
  return slot ? *slot : QString();
}

bool ErrorStopsTransfer(int number) {
  const ErrorEntry* e = Find(number);
  return e && e->stops;
}
