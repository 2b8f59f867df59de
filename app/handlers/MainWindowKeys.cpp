// The main window's keyboard shortcuts: every toolbar and transfer button has one, which
// does exactly what a click does (the buttons themselves never take the focus). A button's
// tool tip shows its key under its hint.
#include <QHelpEvent>
#include <QShortcut>
#include <QToolButton>
#include <QToolTip>

#include "app/TForm1.h"

namespace {

// Shows a button's hint with its key on a line of its own; the hint itself stays the
// language's text.
class KeyTips : public QObject {
 public:
  KeyTips(TForm1& form) : QObject(&form), f_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    const QString tip = button ? f_.ShownToolTip(button) : QString();
    if (tip.isEmpty()) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, button);
    return true;
  }

 private:
  TForm1& f_;
};

}  // namespace

QList<std::pair<QToolButton*, QKeySequence>> TForm1::ButtonKeys() const {
  return {
      {SpeedButton6, QKeySequence(Qt::CTRL | Qt::Key_O)},   // open
      {SpeedButton7, QKeySequence(Qt::CTRL | Qt::Key_S)},   // store
      {SpeedButton8, QKeySequence(Qt::CTRL | Qt::Key_P)},   // print
      {SpeedButton9, QKeySequence(Qt::Key_F8)},             // options
      {SpeedButton10, QKeySequence(Qt::Key_F1)},            // the maker's homepage
      {SpeedButton11, QKeySequence(Qt::SHIFT | Qt::Key_F1)},  // new parameter files
      {SpeedButton12, QKeySequence(Qt::CTRL | Qt::Key_H)},  // the machine's history
      // Reading is F5 (fetching afresh, as elsewhere), writing F6; all of them with Shift.
      {SpeedButton4, QKeySequence(Qt::Key_F5)},             // read the selected parameter
      {SpeedButton3, QKeySequence(Qt::SHIFT | Qt::Key_F5)},  // read all
      {SpeedButton2, QKeySequence(Qt::Key_F6)},             // write the selected parameter
      {SpeedButton1, QKeySequence(Qt::SHIFT | Qt::Key_F6)},  // write all
      {SpeedButton5, QKeySequence(Qt::Key_F7)},             // compare
  };
}

QString TForm1::ShownToolTip(const QToolButton* button) const {
  for (const auto& [b, keys] : ButtonKeys()) {
    if (b != button) continue;
    const QString key = keys.toString(QKeySequence::NativeText);
    const QString hint = button->toolTip().trimmed();
    return hint.isEmpty() ? key : hint + QLatin1Char('\n') + key;
  }
  return button->toolTip();
}

void TForm1::HookUpShortcuts() {
  auto* tips = new KeyTips(*this);
  for (const auto& [button, keys] : ButtonKeys()) {
    connect(new QShortcut(keys, this), &QShortcut::activated, button, &QToolButton::click);
    button->installEventFilter(tips);
  }
}
