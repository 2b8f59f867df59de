#pragma once

class QWidget;
class TForm2;
class TForm3;
class TForm4;

// The options, transfer and print windows belong to the main window (it is their parent),
// so they are found among its children: nothing outside the window tree needs to name them,
// and two main windows in one process never reach each other's.
class OwnedWindows {
 public:
  explicit OwnedWindows(const QWidget& owner) : owner_(owner) {}
  TForm2* Options() const;
  TForm3* Transfer() const;
  TForm4* Print() const;

 private:
  const QWidget& owner_;
};
