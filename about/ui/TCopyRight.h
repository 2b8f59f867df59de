#pragma once
#include <QDialog>

class QLabel;
class QTimer;

// The splash window: the maker's picture and contact lines, on top of the other windows
// while the program starts. Its timer hides and destroys it 3000 ms after creation, as
// soon as the event loop runs; nothing waits for it and it is never shown again.
class TCopyRight : public QDialog {
  Q_OBJECT
 public:
  explicit TCopyRight(QWidget* owner = nullptr);

  QLabel* Image1;
  QLabel* Label1;  // company name; a click on it sets the texts again
  QLabel* Label2;  // address, telephone, fax
  QLabel* Label3;  // e-mail, internet
  QTimer* Timer1;

  // Sets the three lines; runs on activation and on a click on Label1.
  void Label1Click();
  void Timer1Timer();

  // True once the window has been drawn.
  bool Painted() const { return painted_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool painted_ = false;
};

// The first step of the start: creates the splash, centres it on the screen, shows it and
// paints it at once, before the other windows are created.
TCopyRight* ShowSplash();
