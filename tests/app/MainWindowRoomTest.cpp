// The main window in rooms of every size: at the design size each control stands where it
// was designed, a larger window gives the grid more rows and the memo more room, a smaller
// one scrolls so that every control can be brought into view.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "support/MainWindowFixture.h"

namespace {

struct RoomCase {
  const char* name;
  QSize canvas;  // the room the scroll area gives the controls
  bool scrolls;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class Room : public WindowTest, public ::testing::WithParamInterface<RoomCase> {};

// Rows of the grid in view, the header row aside.
int RowsInView(const TStringGrid* grid) { return grid->viewport()->height() / TStringGrid::kRowHeight; }

TEST_P(Room, EveryControlFitsAndCanBeReached) {
  const RoomCase& c = GetParam();
  TForm1& f = make();
  f.setWindowState(Qt::WindowNoState);
  f.show();
  // The window's client area is the room (the scroll area has no frame).
  f.resize(c.canvas);
  QApplication::processEvents();
  const QSize design = TForm1::kDesignSize;
  EXPECT_EQ(f.Canvas->size(), c.canvas.expandedTo(design));
  EXPECT_EQ(f.ScrollBox->horizontalScrollBar()->maximum() > 0, c.canvas.width() < design.width());
  EXPECT_EQ(f.ScrollBox->verticalScrollBar()->maximum() > 0, c.canvas.height() < design.height());

  const int dx = std::max(0, c.canvas.width() - design.width());
  const int dy = std::max(0, c.canvas.height() - design.height());
  // The toolbar and the left-hand controls keep their places; the right-hand panels go with
  // the right edge; the status fields with the bottom.
  EXPECT_EQ(f.SpeedButton6->geometry(), QRect(19, 10, 130, 52));
  EXPECT_EQ(f.SpeedButton10->geometry(), QRect(760, 10, 122, 52));
  EXPECT_EQ(f.Panel1->geometry(), QRect(900 + dx, 8, 113, 217));
  EXPECT_EQ(f.Panel2->geometry(), QRect(900 + dx, 250, 113, 379));
  EXPECT_EQ(f.GroupBox1->geometry(), QRect(43, 640 + dy, 303, 53));
  EXPECT_EQ(f.GroupBox2->geometry(), QRect(362, 640 + dy, 524 + dx, 53));
  EXPECT_EQ(f.SpeedButton12->geometry(), QRect(900 + dx, 641 + dy, 113, 52));
  // The grid takes most of the height won, in whole rows, and the memo the rest.
  const int gridDy = f.Panel7->height() - 361;
  EXPECT_EQ(gridDy % TStringGrid::kRowHeight, 0);
  EXPECT_GE(gridDy, dy / 2);
  EXPECT_EQ(f.GroupBox3->height() - 139, dy - gridDy);
  EXPECT_EQ(f.Panel8->y(), 436 + gridDy);
  EXPECT_EQ(f.GroupBox3->y(), 493 + gridDy);
  EXPECT_GE(RowsInView(f.StringGrid1), 18 + gridDy / TStringGrid::kRowHeight);
  EXPECT_EQ(f.StringGrid1->width(), 857 + dx);
  EXPECT_EQ(f.KundeParam->width(), 606 + dx);
  EXPECT_EQ(f.Memo->width(), 718 + dx);

  // Nothing overlaps the next control below it, and everything lies on the canvas.
  const QRect canvas = f.Canvas->rect();
  for (QWidget* w : std::initializer_list<QWidget*>{f.Panel1, f.Panel2, f.Panel7, f.Panel8, f.GroupBox3,
                                                    f.GroupBox1, f.GroupBox2, f.SpeedButton12})
    EXPECT_TRUE(canvas.contains(w->geometry())) << w->metaObject()->className();
  EXPECT_LE(f.Panel8->geometry().bottom(), f.GroupBox3->geometry().top());
  EXPECT_LE(f.GroupBox3->geometry().bottom(), f.GroupBox1->geometry().top());

  // Each button and field can be brought into view: whole, or as much of it as the view
  // is wide.
  for (QWidget* w : std::initializer_list<QWidget*>{f.SpeedButton5, f.SpeedButton1, f.Memo, f.AktFile,
                                                    f.Control, f.SpeedButton6, f.AktParWert, f.SpeedButton12}) {
    f.ScrollBox->ensureWidgetVisible(w, 0, 0);
    const QRect view = f.ScrollBox->viewport()->rect();
    const QRect inViewport(w->mapTo(f.ScrollBox->viewport(), QPoint(0, 0)), w->size());
    const QRect seen = view & inViewport;
    EXPECT_GE(seen.width(), std::min(w->width(), view.width()) - 8)
        << w->metaObject()->className() << " at " << inViewport.x() << "," << inViewport.y();
    EXPECT_EQ(seen.height(), std::min(w->height(), view.height())) << w->metaObject()->className();
  }
  // A field the keys move to comes into view by itself.
  f.ScrollBox->ensureWidgetVisible(f.SpeedButton6, 0, 0);
  QApplication::setActiveWindow(&f);
  f.KundeParam->setFocus();
  QApplication::processEvents();
  const QRect field(f.KundeParam->mapTo(f.ScrollBox->viewport(), QPoint(0, 0)), QSize(8, f.KundeParam->height()));
  EXPECT_TRUE(f.ScrollBox->viewport()->rect().intersects(field));
  EXPECT_EQ(c.scrolls, c.canvas.width() < design.width() || c.canvas.height() < design.height());
}

const RoomCase kRooms[] = {
    {"DesignSize", TForm1::kDesignSize, false},
    {"LargeScreen", QSize(1900, 1030), false},
    {"Wider", QSize(1280, 704), false},
    {"SmallScreen", QSize(800, 560), true},
    {"TwiceTheScaleOnFullHd", QSize(960, 560), true},
};
INSTANTIATE_TEST_SUITE_P(Sizes, Room, ::testing::ValuesIn(kRooms),
                         [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

// The buttons take no focus, and neither does the room around them: a click on one leaves
// the focus in the field being typed in.
TEST_F(WindowTest, AClickOnAButtonLeavesTheFocusInTheField) {
  TForm1& f = make();
  f.setWindowState(Qt::WindowNoState);
  f.show();
  f.resize(TForm1::kDesignSize);  // every button in view
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  for (QToolButton* b : {f.SpeedButton1, f.SpeedButton5, f.SpeedButton10}) {
    QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);  // only the focus is looked at
    f.KundeParam->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.KundeParam);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), f.KundeParam) << b->toolTip().toStdString();
  }
}

// The window takes the design size at least, unless the screen is smaller.
TEST_F(WindowTest, TheWindowIsNoSmallerThanTheDesignWhereTheScreenAllows) {
  TForm1& f = make();
  const QSize available = f.screen()->availableSize();
  EXPECT_EQ(f.minimumWidth(), std::min(TForm1::kDesignSize.width(), available.width()));
  EXPECT_LE(f.minimumHeight(), TForm1::kDesignSize.height());
  EXPECT_LE(f.minimumHeight(), available.height());
}

}  // namespace
