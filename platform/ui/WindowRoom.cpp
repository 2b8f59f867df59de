#include "platform/ui/WindowRoom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QEvent>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// The frame a window manager puts around a window not yet shown: a title bar and borders.
const QSize kFrameGuess(0, 40);
// Below this a window is of no use; a screen is never that small.
const QSize kSmallest(320, 240);

}  // namespace

WindowRoom::WindowRoom(QWidget* window, QSize design, bool grows)
    : QObject(window), window_(window), design_(design), grows_(grows) {
  area_ = new QScrollArea(window);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setWidgetResizable(true);
  // A click on a button (which takes no focus) must not give the focus to the area around
  // it: a field being typed in keeps it.
  area_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  canvas_ = new QWidget;
  canvas_->setMinimumSize(design_);
  area_->setWidget(canvas_);
  canvas_->installEventFilter(this);
  // A field the keys move to comes into view as one Tab reaches.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && canvas_->isAncestorOf(now)) area_->ensureWidgetVisible(now, 8, 8);
  });
  window_->installEventFilter(this);
  Fit();
}

void WindowRoom::SetDesign(QSize design) {
  design_ = design;
  canvas_->setMinimumSize(design_);
  Fit();
  KeepOnScreen();
}

QSize WindowRoom::LeastSize() const {
  const QScreen* s = window_->screen();
  QSize frame = kFrameGuess;
  if (window_->isVisible()) frame = frame.expandedTo(window_->frameGeometry().size() - window_->size());
  const QSize room = s ? s->availableSize() - frame : design_;
  // Where a window of fixed design scrolls one way, its bar takes room from the other.
  // (a pixel more: at a scale that is no whole number the bar rounds up)
  const int bar = grows_ ? 0 : window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_) + 1;
  QSize least = design_;
  if (least.height() > room.height()) least.rwidth() += bar;
  if (least.width() > room.width()) least.rheight() += bar;
  return least.boundedTo(room.expandedTo(kSmallest));
}

void WindowRoom::Fit() {
  const QSize least = LeastSize();
  window_->setMinimumSize(least);
  if (!grows_) {
    // Where the window scrolls, room for the bars; none more.
    const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_) + 1;
    window_->setMaximumSize(least == design_ ? design_ : design_ + QSize(bar, bar));
    window_->resize(least);
  } else if (window_->width() < least.width() || window_->height() < least.height()) {
    window_->resize(window_->size().expandedTo(least));
  }
}

// A window that grew while shown, or whose design place lies beyond a small screen, is moved
// into the available area, so that nothing of it stands off the screen.
void WindowRoom::KeepOnScreen() {
  if (!window_->isVisible() || !window_->isWindow()) return;
  const QScreen* s = window_->screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  const QSize frame = (window_->frameGeometry().size() - window_->size()).expandedTo(kFrameGuess);
  const QSize outer = window_->size() + frame;
  QPoint at = window_->pos();
  at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
  at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
  if (at != window_->pos()) window_->move(at);
}

bool GrowToText(QWidget* control) {
  QRect r = control->geometry();
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (label->text().isEmpty() || label->inherits("TPathLabel")) return false;
    if (label->wordWrap()) {
      r.setHeight(std::max(r.height(), label->heightForWidth(r.width())));
    } else {
      const int width = std::max(r.width(), label->sizeHint().width());
      if (label->alignment() & Qt::AlignRight) r.setLeft(r.right() + 1 - width);
      else if (label->alignment() & Qt::AlignHCenter) r.adjust(-(width - r.width()) / 2, 0, (width - r.width() + 1) / 2, 0);
      else r.setWidth(width);
    }
  } else if (auto* push = qobject_cast<QPushButton*>(control)) {
    if (push->text().isEmpty()) return false;
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    const int frame = r.width() - push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    const int width = std::max(r.width(), push->fontMetrics().size(Qt::TextShowMnemonic, push->text()).width() + frame);
    r.adjust(-(width - r.width()) / 2, 0, (width - r.width() + 1) / 2, 0);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (button->text().isEmpty() || qobject_cast<QToolButton*>(button)) return false;
    r.setWidth(std::max(r.width(), button->sizeHint().width()));
  }
  if (r == control->geometry()) return false;
  control->setGeometry(r);
  return true;
}

// Every text control of the window grows to its text; the design grows to hold them all.
void WindowRoom::GrowToTexts() {
  if (grows_ || growing_) return;
  growing_ = true;
  bool grew = false;
  for (QWidget* w : canvas_->findChildren<QWidget*>()) {
    // A container without a layout hears when a child's text (its size hint) changed.
    if (!w->layout() && !w->children().isEmpty()) w->installEventFilter(this);
    grew = GrowToText(w) || grew;
  }
  if (grew) {
    QRect content;
    for (QWidget* w : canvas_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!w->isHidden()) content |= w->geometry();
    const QSize needed(content.right() + 1 + 8, content.bottom() + 1 + 8);
    if (needed.width() > design_.width() || needed.height() > design_.height()) SetDesign(design_.expandedTo(needed));
  }
  growing_ = false;
}

bool WindowRoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Show) {
    // The screen is known now, and a window moved to another screen fits that one.
    if (QWindow* handle = window_->windowHandle())
      connect(handle, &QWindow::screenChanged, this, &WindowRoom::Fit, Qt::UniqueConnection);
    GrowToTexts();
    Fit();
    KeepOnScreen();
  } else if (watched != window_ && event->type() == QEvent::LayoutRequest) {
    GrowToTexts();
  }
  return false;
}
