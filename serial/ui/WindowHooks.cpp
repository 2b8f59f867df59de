/*
 * Gives the port the window layer's answers: a chooser that runs the selection dialog modally and
 * returns its choice, or 0 when cancelled, and an error box labelled with the port.
 * DeliverReportingPortErrors catches only std::exception; anything else thrown passes through.
 */
#include "serial/ui/WindowHooks.h"

#include <QDialog>

#include "platform/DataRoot.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "serial/ui/ComSelectForm.h"
#include "serial/SerialPort.h"

void InstallSerialWindowHooks(TSerialPort& port) {
  port.SetPortChooser([] {
    TComSelectForm form;
    const int result = dialogs::RunModal(&form);
    return result == QDialog::Accepted ? form.SelectedPort() : 0;
  });
  port.SetErrorReporter(ShowPortErrorBox);
}

void ShowPortErrorBox(const std::exception& error, int comNumber) {
  ShowErrorBox(error, platform::PortLabel(comNumber));
}

bool DeliverReportingPortErrors(const TSerialPort& port, const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    ShowPortErrorBox(e, port.ComNumber());
  }
  return false;
}
