// The main window's room: its controls stand on a canvas of the design size inside a
// scroll area (as every window's do). A larger window gives the grid (whole rows) and the
// memo the room.
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
#include "platform/ui/WindowRoom.h"

namespace {

// The design positions of the controls that move or grow.
const QRect kPanel1(900, 8, 113, 217);
const QRect kPanel2(900, 250, 113, 379);
const QRect kPanel7(20, 80, 863, 361);
const QRect kPanel8(19, 436, 863, 42);
const QRect kGroupBox3(94, 493, 734, 139);
const QRect kGroupBox1(43, 640, 303, 53);
const QRect kGroupBox2(362, 640, 524, 53);
const QPoint kSpeedButton12(900, 641);  // the history, beside the status fields
constexpr int kKundeParamWidth = 606;
constexpr int kAktParMinLeft = 756;
constexpr int kFunctionColumn = 2;

// Relays the canvas's resizes to the layout.
class CanvasEvents : public QObject {
 public:
  explicit CanvasEvents(TForm1& form) : QObject(&form), f_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == f_.Canvas && event->type() == QEvent::Resize) f_.LayOutCanvas();
    return false;
  }

 private:
  TForm1& f_;
};

QRect Grown(const QRect& r, int dx, int dy, int dw, int dh) {
  return {r.left() + dx, r.top() + dy, r.width() + dw, r.height() + dh};
}

}  // namespace

void BuildCanvas(TForm1& f) {
  auto* room = new WindowRoom(&f, TForm1::kDesignSize, true);
  f.ScrollBox = room->Area();
  f.Canvas = room->Canvas();
  f.Canvas->installEventFilter(new CanvasEvents(f));
}

void TForm1::LayOutCanvas() {
  const int dx = std::max(0, Canvas->width() - kDesignSize.width());
  const int dy = std::max(0, Canvas->height() - kDesignSize.height());
  // Three quarters of the height won go to the grid, in whole rows; the rest to the memo.
  const int gridDy = dy * 3 / 4 / TStringGrid::kRowHeight * TStringGrid::kRowHeight;
  const int memoDy = dy - gridDy;

  Panel1->setGeometry(Grown(kPanel1, dx, 0, 0, 0));
  Panel2->setGeometry(Grown(kPanel2, dx, 0, 0, 0));
  Panel7->setGeometry(Grown(kPanel7, 0, 0, dx, gridDy));
  StringGrid1->resize(Panel7->width() - (kPanel7.width() - 857), Panel7->height());
  StringGrid1->setColumnWidth(kFunctionColumn, TStringGrid::kColumnWidths[kFunctionColumn] + dx);
  Panel8->setGeometry(Grown(kPanel8, 0, gridDy, dx, 0));
  KundeParam->resize(kKundeParamWidth + dx, KundeParam->height());
  AktParMin->move(kAktParMinLeft + dx, AktParMin->y());
  GroupBox3->setGeometry(Grown(kGroupBox3, 0, gridDy, dx, memoDy));
  Memo->resize(GroupBox3->width() - 16, GroupBox3->height() - 32);
  GroupBox1->setGeometry(Grown(kGroupBox1, 0, dy, 0, 0));
  GroupBox2->setGeometry(Grown(kGroupBox2, 0, dy, dx, 0));
  SpeedButton12->move(kSpeedButton12 + QPoint(dx, dy));
  if (ChangedRows) Marks.ShowChangeCount();
}
