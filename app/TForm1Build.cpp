// Construction of the main window's controls at their design positions.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include "about/Maker.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Pictures.h"
#include "app/TForm1.h"
#include "app/PathLabel.h"
#include "i18n/FixedTexts.h"

namespace {

void SetTextColor(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  w->setPalette(p);
}

// A flat button with its glyph above the caption.
QToolButton* ToolbarButton(QWidget* parent, int l, int t, int w, int h, const char* glyph) {
  auto* b = new QToolButton(parent);
  b->setGeometry(l, t, w, h);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(24, 24));
  b->setIcon(QIcon(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(glyph), {24, 24})));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// A flat button that shows only a large glyph.
QToolButton* TransferButton(QWidget* parent, int l, int t, int w, int h, const char* glyph) {
  auto* b = new QToolButton(parent);
  b->setGeometry(l, t, w, h);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const QSize size(w - 9, h - 7);
  b->setIconSize(size);
  b->setIcon(QIcon(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(glyph), size)));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QFrame* Panel(QWidget* parent, int l, int t, int w, int h, QFrame::Shadow shadow, int bevel) {
  auto* p = new QFrame(parent);
  p->setGeometry(l, t, w, h);
  p->setFrameStyle(QFrame::Panel | shadow);
  p->setLineWidth(bevel);
  return p;
}

QLabel* Picture(QWidget* parent, const QRect& r, const char* name) {
  auto* l = new QLabel(parent);
  l->setGeometry(r);
  l->setPixmap(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(name), r.size()));
  return l;
}

// A borderless status field: red Arial 15 px, left-aligned.
QLabel* StatusField(QGroupBox* box, QLabel* f) {
  f->setGeometry(8, 21, box->width() - 16, box->height() - 26);
  f->setFont(PixelFont(QStringLiteral("Arial"), 15));
  f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetTextColor(f, Qt::red);
  return f;
}

}  // namespace

void TForm1::BuildToolbar() {
  SpeedButton6 = ToolbarButton(Canvas, 19, 10, 130, 52, "open");
  SpeedButton7 = ToolbarButton(Canvas, 164, 10, 131, 52, "store");
  SpeedButton8 = ToolbarButton(Canvas, 310, 10, 130, 52, "print");
  SpeedButton9 = ToolbarButton(Canvas, 455, 10, 130, 52, "options");
  SpeedButton11 = ToolbarButton(Canvas, 622, 10, 122, 52, "newfiles");
  SpeedButton10 = ToolbarButton(Canvas, 760, 10, 122, 52, "homepage");
  SpeedButton10->setText(maker::HomepageCaption());
  connect(SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
  connect(SpeedButton10, &QToolButton::clicked, this, &TForm1::SpeedButton10Click);
  connect(SpeedButton11, &QToolButton::clicked, this, &TForm1::SpeedButton11Click);
  connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
  connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
  connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton8Click);
  SpeedButton12 = ToolbarButton(Canvas, 900, 641, 113, 52, "history");
  connect(SpeedButton12, &QToolButton::clicked, this, &TForm1::SpeedButton12Click);
}

void TForm1::BuildLogoPanel() {
  Panel1 = Panel(Canvas, 900, 8, 113, 217, QFrame::Raised, 1);
  Image1 = Picture(Panel1, QRect(0, 0, 114, 80), "logo");
  // The five flags share one place; a language shows its own, and until then the design
  // texts keep all five hidden.
  const QRect flagFrame(5, 82, 103, 58);
  Image2 = Picture(Panel1, flagFrame, "flag-de");
  Image3 = Picture(Panel1, flagFrame, "flag-gb");
  Image4 = Picture(Panel1, flagFrame, "flag-fr");
  Image5 = Picture(Panel1, flagFrame, "flag-it");
  Image6 = Picture(Panel1, flagFrame, "flag-es");
  Label1 = new QLabel(Panel1);
  Label1->move(11, 145);
  Label1->setFont(PixelFont(QStringLiteral("Arial"), 12));
  SetTextColor(Label1, Qt::red);
  Label1->setText(i18n::fixed::VersionLabel());
  Label1->adjustSize();
}

void TForm1::BuildGridAndEditStrip() {
  Panel7 = Panel(Canvas, 20, 80, 863, 361, QFrame::Raised, 1);
  StringGrid1 = new TStringGrid(Panel7);
  StringGrid1->setGeometry(0, 0, 857, 361);

  Panel8 = Panel(Canvas, 19, 436, 863, 42, QFrame::Sunken, 1);
  Panel8->setAutoFillBackground(true);
  QPalette pink = Panel8->palette();
  pink.setColor(QPalette::Window, QColor(232, 153, 165));
  Panel8->setPalette(pink);
  // The fields stand under the grid columns they belong to.
  AktParNum = new QLabel(Panel8);
  AktParNum->setGeometry(8, 11, 72, 20);
  SetTextColor(AktParNum, Qt::red);
  AktParWert = new QLineEdit(Panel8);
  AktParWert->setGeometry(86, 10, 50, 22);
  AktParWert->setMaxLength(5);
  SetTextColor(AktParWert, Qt::blue);
  KundeParam = new QLineEdit(Panel8);
  KundeParam->setGeometry(142, 10, 606, 22);
  KundeParam->setMaxLength(60);
  SetTextColor(KundeParam, Qt::blue);
  AktParMin = new QLabel(Panel8);
  AktParMin->setGeometry(756, 11, 100, 20);
  SetTextColor(AktParMin, Qt::red);

  // Setting the current row, by click, keys or the program, selects that entry.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previousRow, int) {
            if (row != previousRow) OpenParam();
          });
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { OpenParam(); });
}

void TForm1::BuildStatusFields() {
  GroupBox3 = new QGroupBox(Canvas);
  GroupBox3->setGeometry(94, 493, 734, 139);
  Memo = new QPlainTextEdit(GroupBox3);
  Memo->setGeometry(8, 24, 718, 107);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
  QPalette tip = Memo->palette();
  tip.setColor(QPalette::Base, QColor(255, 255, 225));
  Memo->setPalette(tip);

  GroupBox1 = new QGroupBox(Canvas);
  GroupBox1->setGeometry(43, 640, 303, 53);
  Control = StatusField(GroupBox1, new QLabel(GroupBox1));
  MachineField = StatusField(GroupBox1, new QLabel(GroupBox1));
  MachineField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTextColor(MachineField, QColor(0, 0, 160));
  MachineField->hide();
  GroupBox2 = new QGroupBox(Canvas);
  GroupBox2->setGeometry(362, 640, 524, 53);
  AktFile = StatusField(GroupBox2, new TPathLabel(GroupBox2));
}

void TForm1::BuildTransferPanel() {
  Panel2 = Panel(Canvas, 900, 250, 113, 379, QFrame::Sunken, 2);
  PaintBox1 = new TPaintBox(Panel2);
  PaintBox1->setGeometry(9, 9, 95, 70);
  Label4 = new QLabel(Panel2);
  Label4->setGeometry(43, 78, 24, 16);
  SpeedButton2 = TransferButton(Panel2, 3, 95, 105, 41, "write-one");
  SpeedButton1 = TransferButton(Panel2, 3, 140, 105, 41, "write-all");
  SpeedButton4 = TransferButton(Panel2, 3, 202, 105, 41, "read-one");
  SpeedButton3 = TransferButton(Panel2, 3, 246, 105, 40, "read-all");
  SpeedButton5 = TransferButton(Panel2, 3, 310, 105, 41, "compare");
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
  for (int i = 0; i < 3; ++i)
    ImageList2 << RenderPicture(QStringLiteral(":/pictures/anim-%1.svg").arg(i), {89, 65});
}

void TForm1::BuildTimers() {
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer1->start();
  Timer2 = new QTimer(this);
  Timer2->setInterval(3000);
}
