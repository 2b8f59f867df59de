#include "link/TForm3.h"

#include "i18n/LanguageTables.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  Form3 = this;
  setWindowTitle(i18n::DesignTransferCaption());
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setModal(false);
  resize(420, 330);
}

TForm3::~TForm3() {
  if (Form3 == this) Form3 = nullptr;
}
