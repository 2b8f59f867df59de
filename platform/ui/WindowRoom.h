#pragma once
#include <QObject>
#include <QSize>

class QScrollArea;
class QWidget;

// The room of a window whose controls stand at design positions: they stand on a canvas
// never smaller than the design size, inside a scroll area that fills the window. The
// design size is the least size of the window where the screen's available area allows;
// on a smaller screen (or at a large scale factor) the window fits that area and its
// content scrolls, the focused control brought into view. A window that `grows` may be made
// larger than its design (its canvas grows with it); any other is at most its design size,
// and its buttons and labels grow to their texts (a language's longer word, a wider font),
// the window with them where they reach past its design.
class WindowRoom : public QObject {
 public:
  WindowRoom(QWidget* window, QSize design, bool grows);

  QWidget* Canvas() const { return canvas_; }
  QScrollArea* Area() const { return area_; }
  QSize Design() const { return design_; }

  // The content's size changed (a window that shows more after a command): the window
  // takes its new design size, as far as the screen allows, and stays on the screen.
  void SetDesign(QSize design);
  // The least size the window's screen allows: the design, or the available area less the
  // window's frame.
  QSize LeastSize() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();
  void KeepOnScreen();
  void GrowToTexts();

  QWidget* window_;
  QScrollArea* area_;
  QWidget* canvas_;
  QSize design_;
  bool grows_;
  bool growing_ = false;
};

// Widens a button or a one-line label to its text, or deepens a word-wrapped label to its
// lines; true when it grew. A push button keeps its middle, a label its alignment, any
// other its left edge.
bool GrowToText(QWidget* control);
