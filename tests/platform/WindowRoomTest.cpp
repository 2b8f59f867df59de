// The room every window's controls stand in: the design size as the least size where the
// screen allows it, else the screen's room with the content scrolling and the focus kept in
// view; buttons and labels grow to their texts, the design with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "platform/ui/WindowRoom.h"

namespace {

struct RoomCase {
  const char* name;
  QSize design;  // against the offscreen screen of 800 x 800
  bool scrolls;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class RoomFits : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomFits, TheDesignWhereTheScreenAllowsItElseTheScreenWithTheFocusInView) {
  const RoomCase& c = GetParam();
  QWidget window;
  auto* room = new WindowRoom(&window, c.design, false);
  auto* first = new QLineEdit(room->Canvas());
  first->setGeometry(8, 8, 100, 22);
  // A button: a text field would only bring its caret into view.
  auto* last = new QPushButton(QStringLiteral("OK"), room->Canvas());
  last->setGeometry(c.design.width() - 108, c.design.height() - 30, 100, 22);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QSize screen = window.screen()->availableSize();
  EXPECT_EQ(window.minimumSize() == c.design, !c.scrolls);
  EXPECT_LE(window.width(), screen.width());
  EXPECT_LE(window.height(), screen.height());
  if (!c.scrolls) EXPECT_EQ(window.size(), c.design);

  last->setFocus();
  QApplication::processEvents();
  const QRect view(room->Area()->viewport()->mapToGlobal(QPoint()), room->Area()->viewport()->size());
  const QRect field(last->mapToGlobal(QPoint()), last->size());
  EXPECT_TRUE(view.contains(field)) << "the focus is in view: " << field.x() << "," << field.y() << " in " << view.x()
                                    << "," << view.y() << " " << view.width() << "x" << view.height() << ", window "
                                    << window.width() << "x" << window.height();
  EXPECT_EQ(room->Area()->verticalScrollBar()->value() > 0, c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(, RoomFits,
                         ::testing::Values(RoomCase{"SmallerThanTheScreen", {420, 300}, false},
                                           RoomCase{"TallerThanTheScreen", {420, 1600}, true},
                                           RoomCase{"LargerThanTheScreen", {1600, 1600}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A longer word than the design's (another language, a wider font): the control grows to
// it, a push button about its middle, and the window with it where it reaches past its edge.
TEST(RoomTexts, ControlsGrowToTheirTextsAndTheDesignWithThem) {
  QWidget window;
  auto* room = new WindowRoom(&window, QSize(200, 100), false);
  auto* choice = new QRadioButton(QStringLiteral("AB"), room->Canvas());
  choice->setGeometry(40, 10, 60, 17);
  auto* button = new QPushButton(QStringLiteral("OK"), room->Canvas());
  button->setGeometry(60, 60, 75, 25);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(choice->geometry(), QRect(40, 10, 60, 17)) << "a text that fits changes nothing";

  choice->setText(QStringLiteral("NOTE SEULEMENT ET ENCORE BIEN PLUS LONGUE"));
  button->setText(QStringLiteral("UN BOUTON AU TEXTE TRÈS LONG"));
  QApplication::processEvents();
  EXPECT_GE(choice->width(), choice->sizeHint().width());
  EXPECT_EQ(choice->x(), 40);
  EXPECT_GT(button->width(), 75);
  EXPECT_LE(std::abs(button->geometry().center().x() - QRect(60, 60, 75, 25).center().x()), 1);
  EXPECT_GE(room->Design().width(), choice->geometry().right() + 1);
  EXPECT_GE(window.width(), choice->geometry().right() + 1);
}

// A word-wrapped label deepens to its lines.
TEST(RoomTexts, AWrappedLabelDeepensToItsLines) {
  QLabel label;
  label.setWordWrap(true);
  label.setGeometry(0, 0, 120, 16);
  label.setText(QStringLiteral("A TEXT OF MANY WORDS THAT NEEDS THREE LINES OR MORE IN THIS FIELD"));
  EXPECT_TRUE(GrowToText(&label));
  EXPECT_EQ(label.width(), 120);
  EXPECT_GE(label.height(), label.heightForWidth(120));
  EXPECT_FALSE(GrowToText(&label)) << "once grown, it stays";
}

}  // namespace
