// The main window's keyboard shortcuts: every toolbar and transfer button has one, which
// does exactly what a click does (the buttons themselves never take the focus). A button's
// tool tip shows its key under its hint.
#include <QHelpEvent>
#include <QShortcut>
#include <QToolButton>
#include <QToolTip>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"

namespace {

// Shows a button's hint with its key on a line of its own; the hint itself stays the
// language's text.
class KeyTips : public QObject {
 public:
  KeyTips(TForm1& form) : QObject(&form), f_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    const QString tip = button ? ShownToolTip(f_, button) : QString();
    if (tip.isEmpty()) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, button);
    return true;
  }

 private:
  TForm1& f_;
};

}  // namespace

QList<std::pair<QToolButton*, QKeySequence>> ButtonKeys(const TForm1& f) {
  return {
      {f.SpeedButton6, QKeySequence(Qt::CTRL | Qt::Key_O)},   // open
      {f.SpeedButton7, QKeySequence(Qt::CTRL | Qt::Key_S)},   // store
      {f.SpeedButton8, QKeySequence(Qt::CTRL | Qt::Key_P)},   // print
      {f.SpeedButton9, QKeySequence(Qt::Key_F8)},             // options
      {f.SpeedButton10, QKeySequence(Qt::Key_F1)},            // the maker's homepage
      {f.SpeedButton11, QKeySequence(Qt::SHIFT | Qt::Key_F1)},  // new parameter files
      {f.SpeedButton12, QKeySequence(Qt::CTRL | Qt::Key_H)},  // the machine's history
      // Reading is F5 (fetching afresh, as elsewhere), writing F6; all of them with Shift.
      {f.SpeedButton4, QKeySequence(Qt::Key_F5)},             // read the selected parameter
      {f.SpeedButton3, QKeySequence(Qt::SHIFT | Qt::Key_F5)},  // read all
      {f.SpeedButton2, QKeySequence(Qt::Key_F6)},             // write the selected parameter
      {f.SpeedButton1, QKeySequence(Qt::SHIFT | Qt::Key_F6)},  // write all
      {f.SpeedButton5, QKeySequence(Qt::Key_F7)},             // compare
  };
}

QString ShownToolTip(const TForm1& f, const QToolButton* button) {
  for (const auto& [b, keys] : ButtonKeys(f)) {
    if (b != button) continue;
    const QString key = keys.toString(QKeySequence::NativeText);
    const QString hint = button->toolTip().trimmed();
    return hint.isEmpty() ? key : hint + QLatin1Char('\n') + key;
  }
  return button->toolTip();
}

void HookUpShortcuts(TForm1& f) {
  auto* tips = new KeyTips(f);
  for (const auto& [button, keys] : ButtonKeys(f)) {
    QObject::connect(new QShortcut(keys, &f), &QShortcut::activated, button, &QToolButton::click);
    button->installEventFilter(tips);
  }
}
