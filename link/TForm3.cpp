/*
 * Builds the transfer window, which stays above the others and is not modal. It owns a serial port
 * and two status lights, which a light controller drives as the receive and transmit lights for
 * that port, and then it opens the port on ComPort. The global Form3 points at the window most
 * recently built.
 */
#include "link/TForm3.h"

#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "config/Settings.h"
#include "i18n/LanguageTables.h"
#include "link/LinkState.h"
#include "serial/LightController.h"
#include "serial/SerialPort.h"
#include "serial/StatusLight.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  // Set before anything else, so code that reaches the window through Form3 finds it during the
  // rest of construction.
  Form3 = this;
  setWindowTitle(i18n::DesignTransferCaption());
  setFont(FormFont());
  setModal(false);
  resize(420, 330);

  SerialPort1 = new TSerialPort(this);
  LightController1 = new TLightController(this);
  StatusLight1 = new TStatusLight(this);
  StatusLight1->setGeometry(29, 48, 10, 134);
  StatusLight2 = new TStatusLight(this);
  StatusLight2->setGeometry(385, 48, 10, 134);
  LightController1->Lights.RXDLight = StatusLight1;
  LightController1->Lights.TXDLight = StatusLight2;
  LightController1->RXDOffTimeout = 0;
  LightController1->TXDOffTimeout = 0;
  LightController1->SetPort(SerialPort1);

  LinkKind = 0;
  SerialPort1->SetComNumber(static_cast<uint16_t>(ComPort));
  // A port that fails to open is reported like any uncaught error; start-up goes on
  // with the port closed.
  DeliverReportingErrors([this] {
    SerialPort1->SetOpen(true);
    return true;
  });
}

TForm3::~TForm3() {
  // Cleared only while Form3 still names this window, so destroying an older window never clears a
  // newer one.
  if (Form3 == this) Form3 = nullptr;
}
