#include "about/ui/TCopyRight.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include "about/Maker.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Pictures.h"

namespace {

QLabel* WhiteLine(QWidget* parent, int left, int top, int pixels) {
  auto* label = new QLabel(parent);
  label->move(left, top);
  QFont font = PixelFont(QStringLiteral("Arial"), pixels);
  font.setBold(true);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(p);
  return label;
}

}  // namespace

TCopyRight::TCopyRight(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("CopyRight"));
  setFont(FormFont());
  setFixedSize(575, 323);
  setModal(false);
  // The main window alone decides when the program ends.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette blue = palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  setPalette(blue);
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setGeometry(160, 16, 289, 185);
  Image1->setPixmap(RenderPicture(QStringLiteral(":/pictures/splash.svg"), {289, 185}));
  Label1 = WhiteLine(this, 144, 216, 16);
  Label2 = WhiteLine(this, 24, 248, 11);
  Label3 = WhiteLine(this, 144, 272, 11);
  Label1->installEventFilter(this);
  // Filled here as well, so the lines stand even where the window system never
  // activates the splash.
  Label1Click();

  Timer1 = new QTimer(this);
  Timer1->setInterval(3000);
  Timer1->setSingleShot(true);
  // A coarse timer may fire up to 5 % early; the splash stays its full three seconds.
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, &TCopyRight::Timer1Timer);
  Timer1->start();
}

void TCopyRight::Label1Click() {
  const std::pair<QLabel*, QString> lines[] = {{Label1, maker::CompanyName()},
                                               {Label2, maker::PostalLine()},
                                               {Label3, maker::ContactLine()}};
  for (const auto& [label, text] : lines) {
    label->setText(text);
    label->adjustSize();
  }
}

void TCopyRight::Timer1Timer() {
  hide();
  deleteLater();
}

bool TCopyRight::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Label1Click();
  return QDialog::event(e);
}

bool TCopyRight::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Label1 && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
    Label1Click();
  return QDialog::eventFilter(watched, e);
}

void TCopyRight::paintEvent(QPaintEvent* e) {
  painted_ = true;
  QDialog::paintEvent(e);
}

TCopyRight* ShowSplash() {
  // A dialog without an owner window centres itself on the screen as it is shown.
  auto* splash = new TCopyRight;
  splash->show();
  // The window system maps the window in its own time; a short wait lets it be drawn
  // before the start-up goes on (at once where the window is there straight away).
  QElapsedTimer waited;
  waited.start();
  while (!splash->Painted() && waited.elapsed() < 1000) {
    QCoreApplication::processEvents();
    if (!splash->Painted()) QThread::msleep(5);
  }
  return splash;
}
