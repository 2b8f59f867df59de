// Selecting an entry: the edit strip shows the number, the limits and the comment of the
// grid's current row, and the value field is cleared with the input mask of its kind.
#include "params/SelectEntry.h"

#include <QLabel>
#include <QLineEdit>

#include "app/TForm1.h"
#include "params/ParamTable.h"
#include "platform/Cp850.h"

bool OnOffParam = false;
QString PrevValueText;

const QString kNumericMask = QStringLiteral("00000");
const QString kSwitchMask = QStringLiteral(">aaaa");

bool IsSwitchValueText(const QString& cell) {
  static const QString kSwitchTexts[] = {
      QStringLiteral("   ON"), QStringLiteral("  ON"), QStringLiteral(" ON"),
      QStringLiteral("ON"),    QStringLiteral(" OFF"), QStringLiteral("  OFF"),
      QStringLiteral("OFF")};
  for (const QString& s : kSwitchTexts)
    if (cell == s) return true;
  return false;
}

void TForm1::OpenParam() {
  const int r = StringGrid1->Row();
  if (r < 1 || r >= kTableSlots) return;
  if (StringGrid1->Cells(0, r) == platform::DecodeCp850(kHeadingNum)) {
    AktParNum->clear();
    AktParMin->clear();
    AktParWert->clear();
    KundeParam->clear();
    return;
  }
  const QString value = StringGrid1->Cells(1, r);
  OnOffParam = IsSwitchValueText(value);
  AktParWert->setInputMask(OnOffParam ? kSwitchMask : kNumericMask);
  AktParWert->clear();
  KundeParam->setText(platform::DecodeCp850(ParKommentar[r]));
  AktParNum->setText(StringGrid1->Cells(0, r));
  AktParMin->setText(StringGrid1->Cells(3, r));
  PrevValueText = value;
}
