#pragma once
#include <QColor>
#include <QWidget>

// A coloured bar that shows activity: LitColor while lit, NotLitColor otherwise, with a
// white top and left edge and a grey right and bottom edge.
class TStatusLight : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusLight(QWidget* parent = nullptr);

  bool Lit() const { return lit_; }
  void SetLit(bool value);

  QColor LitColor{255, 0, 0};
  QColor NotLitColor{0, 128, 0};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool lit_ = false;
};
