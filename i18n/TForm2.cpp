/*
 * Builds the options dialog with its design caption, form font, fixed 427 x 348 client size and
 * silver background, and keeps the global Form2 pointing at the live dialog.
 */
#include "i18n/TForm2.h"

#include "platform/Fonts.h"
#include "i18n/LanguageTables.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  Form2 = this;
  setWindowTitle(i18n::DesignOptionsTexts().caption);
  setFont(FormFont());
  // Outer size 435 x 375 with a dialog frame; silver.
  setFixedSize(427, 348);
  QPalette silver = palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(silver);
  setAutoFillBackground(true);
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}
