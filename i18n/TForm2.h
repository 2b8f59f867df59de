#pragma once
#include <QDialog>

// The options dialog: language and serial port. Created hidden at start, after the main
// window; shown modally by the options button.
class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;
};

extern TForm2* Form2;
