// The splash window, real widgets on the offscreen display, its real 3000 ms timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include "about/Maker.h"
#include "about/ui/TCopyRight.h"
#include "support/PtyPort.h"

namespace {

// Sends a left-button press and release at the widget's centre through sendEvent, so both handlers
// have run before this returns. For the 575 by 323 splash the point is (287.5, 161.5) in local
// coordinates, and mapToGlobal gives its screen position.
void ClickOn(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// Nothing here runs the event loop, so each check sees the splash as ShowSplash returns it.
TEST(Splash, IsPaintedAtOnceOnTopAndCentredWithTheMakersLines) {
  QPointer<TCopyRight> splash = ShowSplash();
  // Drawn before the start-up goes on to create the other windows.
  EXPECT_TRUE(splash->Painted());
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(splash->windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_FALSE(splash->isModal());
  EXPECT_EQ(splash->windowTitle(), "CopyRight");
  EXPECT_EQ(splash->size(), QSize(575, 323));
  // With the minimum and maximum sizes equal, the user cannot resize the window.
  EXPECT_EQ(splash->minimumSize(), splash->maximumSize());
  EXPECT_EQ(splash->palette().color(QPalette::Window), QColor(Qt::blue));
  // A tolerance of 2 pixels allows for halving odd sizes, such as 575 / 2.
  EXPECT_LE((splash->frameGeometry().center() -
             QGuiApplication::primaryScreen()->geometry().center()).manhattanLength(), 2);

  EXPECT_EQ(splash->Image1->geometry(), QRect(160, 16, 289, 185));
  EXPECT_FALSE(splash->Image1->pixmap().isNull());
  // Each row pairs a label with its expected position, pixel size and text, so one loop checks all
  // three lines alike.
  struct Line {
    QLabel* label;
    QPoint at;
    int pixels;
    QString text;
  };
  const Line lines[] = {{splash->Label1, {144, 216}, 16, maker::CompanyName()},
                        {splash->Label2, {24, 248}, 11, maker::PostalLine()},
                        {splash->Label3, {144, 272}, 11, maker::ContactLine()}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text.toStdString());
    EXPECT_EQ(l.label->pos(), l.at);
    EXPECT_EQ(l.label->text(), l.text);
    EXPECT_EQ(l.label->font().pixelSize(), l.pixels);
    EXPECT_TRUE(l.label->font().bold());
    EXPECT_EQ(l.label->palette().color(QPalette::WindowText), QColor(Qt::white));
    // On the 575-wide window the right edge may reach at most 567, which leaves an 8-pixel margin.
    EXPECT_LE(l.label->geometry().right(), 575 - 8);  // whole on the window
  }
  // The maker's lines in their fixed forms.
  EXPECT_TRUE(QRegularExpression(R"(^[^,]+ \d+, [A-Z]-\d{5} [^,]+, Tel\.: [^,]+, Fax\.: [^,]+$)")
                  .match(maker::PostalLine()).hasMatch());
  EXPECT_TRUE(QRegularExpression(R"(^E-mail: \S+@\S+, Internet: \S+$)")
                  .match(maker::ContactLine()).hasMatch());
  // The QPointer becomes null here, and the test ends without waiting for the timer.
  delete splash;
}

// A click on the company line only sets the texts again; about 3 s after its creation the
// timer hides the splash and destroys it.
TEST(Splash, StaysAboutThreeSecondsThroughAClickOnItsCompanyLineThenIsGone) {
  // The clock starts before ShowSplash, so the check at the end measures from creation.
  QElapsedTimer since;
  since.start();
  QPointer<TCopyRight> splash = ShowSplash();
  EXPECT_TRUE(splash->Timer1->isActive());
  EXPECT_TRUE(splash->Timer1->isSingleShot());
  EXPECT_EQ(splash->Timer1->interval(), 3000);

  // Half a second in, the label is changed and then clicked, so its text after the clicks shows
  // whether a click restored the maker's lines.
  RunEventsFor(500);
  splash->Label1->setText("changed");
  ClickOn(splash->Label1);
  ClickOn(splash);
  RunEventsFor(500);
  // ASSERT stops the test here if the splash is already gone, before it is dereferenced.
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->Label1->text(), maker::CompanyName());
  EXPECT_EQ(splash->Label2->text(), maker::PostalLine());

  // This waits up to 10 s for the object to be destroyed, not merely hidden.
  EXPECT_TRUE(WaitUntil([&] { return splash.isNull(); }, 10000));
  EXPECT_GE(since.elapsed(), 3000);
}

TEST(Splash, CloseBoxHidesItAtOnceAndItsTimerStillEndsIt) {
  // Counts lastWindowClosed signals, to show that closing the splash never ends the application.
  int lastWindowClosed = 0;
  auto counter = QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                                  [&] { ++lastWindowClosed; });
  QPointer<TCopyRight> splash = ShowSplash();
  // close() is accepted and hides the window, but the object stays alive with its timer running.
  EXPECT_TRUE(splash->close());
  EXPECT_FALSE(splash->isVisible());
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->Timer1->isActive());
  EXPECT_TRUE(WaitUntil([&] { return splash.isNull(); }, 10000));
  // The splash never decides that the program ends.
  EXPECT_EQ(lastWindowClosed, 0);
  // The lambda captures a local by reference, so it is disconnected before the test returns.
  QObject::disconnect(counter);
}

}  // namespace
