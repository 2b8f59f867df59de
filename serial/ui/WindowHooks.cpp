#include "serial/WindowHooks.h"

#include <QDialog>

#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include "serial/ComSelectForm.h"
#include "serial/SerialPort.h"

void InstallSerialWindowHooks() {
  serialhooks::SetPortChooser([] {
    TComSelectForm form;
    const int result = dialogs::RunModal(&form);
    return result == QDialog::Accepted ? form.SelectedPort() : 0;
  });
  serialhooks::SetErrorReporter([](const std::exception& error) { ShowErrorBox(error); });
}
