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
#include "app/handlers/MainWindowGlue.h"
#include "i18n/FixedTexts.h"

namespace {

// Both roles are set so that one helper serves labels, which paint with WindowText, and line
// edits, which paint their typed text with Text.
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
  // The SVG is rendered at the same 24x24 as the icon size, so Qt draws it without scaling.
  b->setIcon(QIcon(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(glyph), {24, 24})));
  // A click on the button leaves the keyboard focus where it was, so a value field being edited is
  // still the focus widget when CommitPendingEdit checks it.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// A flat button that shows only a large glyph.
QToolButton* TransferButton(QWidget* parent, int l, int t, int w, int h, const char* glyph) {
  auto* b = new QToolButton(parent);
  b->setGeometry(l, t, w, h);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The glyph fills the button less a 9 px and 7 px margin: a 105x41 transfer button gets a 96x34
  // icon, rendered at exactly that size.
  const QSize size(w - 9, h - 7);
  b->setIconSize(size);
  b->setIcon(QIcon(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(glyph), size)));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The shadow decides whether the bevel looks raised or sunken, and the bevel is the frame's line
// width in pixels (1 for most panels, 2 for the transfer panel).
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
  // The picture is rendered at the label's own size, so it fills the rectangle without scaling,
  // e.g. the logo at 114x80.
  l->setPixmap(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(name), r.size()));
  return l;
}

// A borderless status field: red Arial 15 px, left-aligned.
QLabel* StatusField(QGroupBox* box, QLabel* f) {
  // The field keeps 8 px on each side, 21 px at the top and 5 px at the bottom: in the 303x53
  // GroupBox1 it is 287x27 at (8, 21).
  f->setGeometry(8, 21, box->width() - 16, box->height() - 26);
  f->setFont(PixelFont(QStringLiteral("Arial"), 15));
  f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetTextColor(f, Qt::red);
  return f;
}

void BuildToolbar(TForm1& f) {
  f.SpeedButton6 = ToolbarButton(f.Canvas, 19, 10, 130, 52, "open");
  f.SpeedButton7 = ToolbarButton(f.Canvas, 164, 10, 131, 52, "store");
  f.SpeedButton8 = ToolbarButton(f.Canvas, 310, 10, 130, 52, "print");
  f.SpeedButton9 = ToolbarButton(f.Canvas, 455, 10, 130, 52, "options");
  f.SpeedButton11 = ToolbarButton(f.Canvas, 622, 10, 122, 52, "newfiles");
  f.SpeedButton10 = ToolbarButton(f.Canvas, 760, 10, 122, 52, "homepage");
  f.SpeedButton10->setText(maker::HomepageCaption());
  QObject::connect(f.SpeedButton9, &QToolButton::clicked, &f, &TForm1::SpeedButton9Click);
  QObject::connect(f.SpeedButton10, &QToolButton::clicked, &f, &TForm1::SpeedButton10Click);
  QObject::connect(f.SpeedButton11, &QToolButton::clicked, &f, &TForm1::SpeedButton11Click);
  QObject::connect(f.SpeedButton6, &QToolButton::clicked, &f, &TForm1::SpeedButton6Click);
  QObject::connect(f.SpeedButton7, &QToolButton::clicked, &f, &TForm1::SpeedButton7Click);
  QObject::connect(f.SpeedButton8, &QToolButton::clicked, &f, &TForm1::SpeedButton8Click);
  // Unlike the top row, the history button sits at the bottom right, in line with the logo and
  // transfer panels at x 900; LayOutCanvas moves it by both growths.
  f.SpeedButton12 = ToolbarButton(f.Canvas, 900, 641, 113, 52, "history");
  QObject::connect(f.SpeedButton12, &QToolButton::clicked, &f, &TForm1::SpeedButton12Click);
}

void BuildLogoPanel(TForm1& f) {
  f.Panel1 = Panel(f.Canvas, 900, 8, 113, 217, QFrame::Raised, 1);
  f.Image1 = Picture(f.Panel1, QRect(0, 0, 114, 80), "logo");
  // The five flags share one place; a language shows its own, and until then the design
  // texts keep all five hidden.
  const QRect flagFrame(5, 82, 103, 58);
  f.Image2 = Picture(f.Panel1, flagFrame, "flag-de");
  f.Image3 = Picture(f.Panel1, flagFrame, "flag-gb");
  f.Image4 = Picture(f.Panel1, flagFrame, "flag-fr");
  f.Image5 = Picture(f.Panel1, flagFrame, "flag-it");
  f.Image6 = Picture(f.Panel1, flagFrame, "flag-es");
  f.Label1 = new QLabel(f.Panel1);
  f.Label1->move(11, 145);
  f.Label1->setFont(PixelFont(QStringLiteral("Arial"), 12));
  SetTextColor(f.Label1, Qt::red);
  f.Label1->setText(i18n::fixed::VersionLabel());
  // Only the position is set above, so the label is sized to the version text after the text is in
  // place.
  f.Label1->adjustSize();
}

void BuildGridAndEditStrip(TForm1& f) {
  f.Panel7 = Panel(f.Canvas, 20, 80, 863, 361, QFrame::Raised, 1);
  f.StringGrid1 = new TStringGrid(f.Panel7);
  // The grid is 6 px narrower than its 863 px panel; LayOutCanvas keeps this difference when the
  // panel grows.
  f.StringGrid1->setGeometry(0, 0, 857, 361);

  f.Panel8 = Panel(f.Canvas, 19, 436, 863, 42, QFrame::Sunken, 1);
  // Without auto-fill the palette's Window colour is never painted and the strip would not show
  // pink.
  f.Panel8->setAutoFillBackground(true);
  QPalette pink = f.Panel8->palette();
  pink.setColor(QPalette::Window, QColor(232, 153, 165));
  f.Panel8->setPalette(pink);
  // The fields stand under the grid columns they belong to.
  f.AktParNum = new QLabel(f.Panel8);
  f.AktParNum->setGeometry(8, 11, 72, 20);
  SetTextColor(f.AktParNum, Qt::red);
  f.AktParWert = new QLineEdit(f.Panel8);
  f.AktParWert->setGeometry(86, 10, 50, 22);
  f.AktParWert->setMaxLength(5);
  SetTextColor(f.AktParWert, Qt::blue);
  f.KundeParam = new QLineEdit(f.Panel8);
  f.KundeParam->setGeometry(142, 10, 606, 22);
  f.KundeParam->setMaxLength(60);
  SetTextColor(f.KundeParam, Qt::blue);
  f.AktParMin = new QLabel(f.Panel8);
  f.AktParMin->setGeometry(756, 11, 100, 20);
  SetTextColor(f.AktParMin, Qt::red);

  // Setting the current row, by click, keys or the program, selects that entry.
  QObject::connect(f.StringGrid1, &QTableWidget::currentCellChanged, &f,
          [&f](int row, int, int previousRow, int) {
            // Only a change of row reopens the entry, so moving between cells of the same row
            // leaves the strip as it is.
            if (row != previousRow) f.OpenParam();
          });
  // A click on the row already selected does not change the current cell, so the entry is opened
  // again here.
  QObject::connect(f.StringGrid1, &QTableWidget::cellClicked, &f, [&f] { f.OpenParam(); });
}

void BuildStatusFields(TForm1& f) {
  f.GroupBox3 = new QGroupBox(f.Canvas);
  f.GroupBox3->setGeometry(94, 493, 734, 139);
  f.Memo = new QPlainTextEdit(f.GroupBox3);
  f.Memo->setGeometry(8, 24, 718, 107);
  f.Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  f.Memo->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
  QPalette tip = f.Memo->palette();
  tip.setColor(QPalette::Base, QColor(255, 255, 225));
  f.Memo->setPalette(tip);

  f.GroupBox1 = new QGroupBox(f.Canvas);
  f.GroupBox1->setGeometry(43, 640, 303, 53);
  // Control and MachineField get the same place; MachineField is right-aligned, dark blue and
  // hidden from the start.
  f.Control = StatusField(f.GroupBox1, new QLabel(f.GroupBox1));
  f.MachineField = StatusField(f.GroupBox1, new QLabel(f.GroupBox1));
  f.MachineField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTextColor(f.MachineField, QColor(0, 0, 160));
  f.MachineField->hide();
  f.GroupBox2 = new QGroupBox(f.Canvas);
  f.GroupBox2->setGeometry(362, 640, 524, 53);
  // The file field gets the same styling; ShowCount later narrows it when the change count is
  // shown beside it.
  f.AktFile = StatusField(f.GroupBox2, new TPathLabel(f.GroupBox2));
}

void BuildTransferPanel(TForm1& f) {
  f.Panel2 = Panel(f.Canvas, 900, 250, 113, 379, QFrame::Sunken, 2);
  f.PaintBox1 = new TPaintBox(f.Panel2);
  f.PaintBox1->setGeometry(9, 9, 95, 70);
  f.Label4 = new QLabel(f.Panel2);
  f.Label4->setGeometry(43, 78, 24, 16);
  // The larger steps in y (140 to 202, 246 to 310) set the write pair, the read pair and compare
  // apart.
  f.SpeedButton2 = TransferButton(f.Panel2, 3, 95, 105, 41, "write-one");
  f.SpeedButton1 = TransferButton(f.Panel2, 3, 140, 105, 41, "write-all");
  f.SpeedButton4 = TransferButton(f.Panel2, 3, 202, 105, 41, "read-one");
  f.SpeedButton3 = TransferButton(f.Panel2, 3, 246, 105, 40, "read-all");
  f.SpeedButton5 = TransferButton(f.Panel2, 3, 310, 105, 41, "compare");
  QObject::connect(f.SpeedButton1, &QToolButton::clicked, &f, &TForm1::SpeedButton1Click);
  QObject::connect(f.SpeedButton2, &QToolButton::clicked, &f, &TForm1::SpeedButton2Click);
  QObject::connect(f.SpeedButton3, &QToolButton::clicked, &f, &TForm1::SpeedButton3Click);
  QObject::connect(f.SpeedButton4, &QToolButton::clicked, &f, &TForm1::SpeedButton4Click);
  QObject::connect(f.SpeedButton5, &QToolButton::clicked, &f, &TForm1::SpeedButton5Click);
  // Three frames, anim-0 to anim-2, are kept in that order at 89x65, which fits inside the 95x70
  // paint box.
  for (int i = 0; i < 3; ++i)
    f.Animation.ImageList2 << RenderPicture(QStringLiteral(":/pictures/anim-%1.svg").arg(i), {89, 65});
}

void BuildTimers(TForm1& f) {
  f.Animation.Timer1 = new QTimer(&f);
  f.Animation.Timer1->setInterval(500);
  QObject::connect(f.Animation.Timer1, &QTimer::timeout, &f, &TForm1::Timer1Timer);
  // The animation timer runs from construction on and calls Timer1Timer every 500 ms.
  f.Animation.Timer1->start();
  f.TypeAhead.Timer2 = new QTimer(&f);
  // Timer2 is not started here: FormKeyPress starts it when a search begins, and Timer2Timer ends
  // the search 3 s later; HookUpEditing connects its timeout.
  f.TypeAhead.Timer2->setInterval(3000);
}

}  // namespace

// Every builder places its controls on f.Canvas, so BuildCanvas must have run first, and all the
// controls LayOutCanvas moves must exist before the canvas is first resized.
void BuildControls(TForm1& f) {
  BuildToolbar(f);
  BuildLogoPanel(f);
  BuildGridAndEditStrip(f);
  BuildStatusFields(f);
  BuildTransferPanel(f);
  BuildTimers(f);
}
