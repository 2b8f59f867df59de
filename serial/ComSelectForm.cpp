/*
 * Offers the serial ports that respond to a probe and returns the one chosen. When it is built, it
 * probes COM1 to kHighestPort through their platform device paths, lists the usable ones as
 * "COMn", and centres itself on the primary screen. OK and Cancel only accept or reject; the
 * caller then reads SelectedPort.
 */
#include "serial/ComSelectForm.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/Fonts.h"
#include "i18n/FixedTexts.h"
#include "platform/DataRoot.h"
#include "serial/PortDevice.h"

TComSelectForm::TComSelectForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(i18n::fixed::PortDialogCaption());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(FormFont());
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setFixedSize(220, 131);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 201, 42);
  Label1 = new QLabel(i18n::fixed::PortDialogInvalid(), this);
  Label1->move(18, 14);
  Label1->adjustSize();
  Label2 = new QLabel(i18n::fixed::PortDialogChoose(), this);
  Label2->move(18, 30);
  Label2->adjustSize();

  PortsComboBox = new QComboBox(this);
  PortsComboBox->setEditable(false);
  PortsComboBox->setGeometry(8, 64, 201, PortsComboBox->sizeHint().height());

  OkBtn = new QPushButton(i18n::fixed::OkCaption(), this);
  OkBtn->setGeometry(8, 95, 85, 27);
  OkBtn->setDefault(true);
  AbortBtn = new QPushButton(i18n::fixed::CancelCaption(), this);
  AbortBtn->setGeometry(124, 95, 85, 27);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The probing happens once, here, so the list shows the ports as they were when the dialog was
  // created.
  for (int n : UsablePorts()) PortsComboBox->addItem(QStringLiteral("COM%1").arg(n));
  if (PortsComboBox->count() > 0) PortsComboBox->setCurrentIndex(0);
  // With nothing to choose, OK would choose nothing.
  OkBtn->setEnabled(PortsComboBox->count() > 0);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

int TComSelectForm::SelectedPort() const {
  const QString text = PortsComboBox->currentText();
  bool ok = false;
  // mid(3) skips "COM", so "COM12" gives 12; an empty list gives empty text, which fails to
  // convert and yields 0.
  const int n = text.mid(3).toInt(&ok);
  return ok && n > 0 ? n : 0;
}

std::vector<int> TComSelectForm::UsablePorts() {
  std::vector<int> ports;
  // Each port is kept only if the probe of its encoded device path succeeds.
  for (int n = 1; n <= kHighestPort; ++n)
    if (serialdev::ProbePort(QFile::encodeName(platform::PortDevicePath(n)).toStdString()))
      ports.push_back(n);
  return ports;
}
