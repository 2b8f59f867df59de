/*
 * Builds the print options dialog with its design caption, form font and fixed geometry, and
 * registers it in Form4.
 */
#include "print/TForm4.h"

#include "platform/Fonts.h"
#include "i18n/LanguageTables.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  Form4 = this;
  setWindowTitle(i18n::DesignPrintTexts().caption);
  setFont(FormFont());
  // Design size 258 x 257 with its frame, at 366/203.
  setGeometry(366, 203, 250, 230);
}

TForm4::~TForm4() {
  // Clears Form4 only while it still names this dialog.
  if (Form4 == this) Form4 = nullptr;
}
