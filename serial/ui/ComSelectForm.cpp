/*
 * Builds the port selection dialog on a WindowRoom canvas with a 220×131 design. The constructor
 * places two labels in a sunken frame, a list and two buttons. It fills the list from UsablePorts
 * and centres the dialog on the primary screen. LayOut needs the widgets already made, since it
 * measures the labels. SelectedPort reads the choice back from the entry text once the dialog has
 * ended.
 */
#include "serial/ui/ComSelectForm.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "platform/ui/Fonts.h"
#include "platform/ui/WindowRoom.h"
#include "platform/DataRoot.h"
#include "serial/PortDevice.h"

TComSelectForm::TComSelectForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(CaptionText());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(FormFont());
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);

  room_ = new WindowRoom(this, QSize(220, 131), false);
  QWidget* canvas = room_->Canvas();
  Bevel1 = new QFrame(canvas);
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Label1 = new QLabel(InvalidText(), canvas);
  Label2 = new QLabel(ChooseText(), canvas);
  PortsComboBox = new QComboBox(canvas);
  PortsComboBox->setEditable(false);
  OkBtn = new QPushButton(OkText(), canvas);
  OkBtn->setDefault(true);
  AbortBtn = new QPushButton(CancelText(), canvas);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Runs before the list is filled and before centring, so rect() already has the grown size when
  // the dialog is centred.
  LayOut();

  for (int n : UsablePorts()) PortsComboBox->addItem(QStringLiteral("COM%1").arg(n));
  if (PortsComboBox->count() > 0) PortsComboBox->setCurrentIndex(0);
  // With nothing to choose, OK would choose nothing.
  OkBtn->setEnabled(PortsComboBox->count() > 0);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TComSelectForm::LayOut() {
  // The design places one line per label. A font wider than the design font wraps a
  // label inside the frame instead of cutting it off; what lies below moves down by the
  // lines it gained, and the dialog grows by as much.
  const int left = 18, frameLeft = 8, frameWidth = 201;
  // 201 − 2·(18 − 8) = 181, leaving 10 pixels between each label and the frame on both sides.
  const int textWidth = frameWidth - 2 * (left - frameLeft);
  const int line = Label1->fontMetrics().height();
  int grown = 0;
  for (auto [label, top] : {std::pair{Label1, 14}, std::pair{Label2, 30}}) {
    label->setWordWrap(true);
    // std::max keeps at least one line even when heightForWidth reports less, for example -1 for a
    // label that has no height-for-width.
    const int height = std::max(line, label->heightForWidth(textWidth));
    label->setGeometry(left, top + grown, textWidth, height);
    grown += height - line;
  }
  Bevel1->setGeometry(frameLeft, 8, frameWidth, 42 + grown);
  PortsComboBox->setGeometry(8, 64 + grown, 201, PortsComboBox->sizeHint().height());
  OkBtn->setGeometry(8, 95 + grown, 85, 27);
  AbortBtn->setGeometry(124, 95 + grown, 85, 27);
  room_->SetDesign(QSize(220, 131 + grown));
}

int TComSelectForm::SelectedPort() const {
  const QString text = PortsComboBox->currentText();
  bool ok = false;
  // "COM12" gives mid(3) = "12" and so 12. With an empty list currentText is empty, toInt fails,
  // and the result is 0.
  const int n = text.mid(3).toInt(&ok);
  return ok && n > 0 ? n : 0;
}

std::vector<int> TComSelectForm::UsablePorts() {
  std::vector<int> ports;
  // Tries COM1 to COM50 in order through each number's device path. QFile::encodeName gives the
  // path in the file system's byte form.
  for (int n = 1; n <= kHighestPort; ++n)
    if (serialdev::ProbePort(QFile::encodeName(platform::PortDevicePath(n)).toStdString()))
      ports.push_back(n);
  return ports;
}
