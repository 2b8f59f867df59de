#pragma once
#include <QPixmap>
#include <QWidget>

// A drawing surface: Draw puts a picture at 0/0; it stays until the next one is drawn.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBox(QWidget* parent = nullptr);
  void Draw(const QPixmap& picture);
  const QPixmap& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};
