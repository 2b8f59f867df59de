// The main window's glue for selecting an entry: the edit strip shows the number, the
// limits and the comment of the grid's current row, and the value field is cleared with
// the input mask of its kind.
#include <QLabel>
#include <QLineEdit>

#include "app/TForm1.h"
#include "params/ParameterSet.h"
#include "params/SelectEntry.h"
#include "platform/Cp850.h"

void TForm1::OpenParam() {
  const int r = StringGrid1->Row();
  if (r < 1 || r >= kTableSlots) return;
  if (StringGrid1->Cells(0, r) == platform::DecodeCp850(kHeadingNum)) {
    AktParNum->clear();
    AktParMin->clear();
    AktParWert->clear();
    KundeParam->clear();
    Entry.ShownComment.clear();
    return;
  }
  const QString value = StringGrid1->Cells(1, r);
  Entry.OnOffParam = IsSwitchValueText(value);
  AktParWert->setInputMask(Entry.OnOffParam ? kSwitchMask : kNumericMask);
  AktParWert->clear();
  // A file may hold a comment longer than the user may type: the field shows all of it.
  const QString comment = platform::DecodeCp850(Set.ParKommentar[r]);
  KundeParam->setMaxLength(CommentFieldLength(comment.size()));
  KundeParam->setText(comment);
  Entry.ShownComment = KundeParam->text();
  AktParNum->setText(StringGrid1->Cells(0, r));
  AktParMin->setText(StringGrid1->Cells(3, r));
  Entry.PrevValueText = value;
}
