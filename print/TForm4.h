#pragma once
#include <QDialog>

// The print options dialog: with memo, without memo, memo only. Created hidden at start,
// after the transfer window; shown by the print button.
class TForm4 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;
};

extern TForm4* Form4;
