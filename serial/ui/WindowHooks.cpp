#include "serial/ui/WindowHooks.h"

#include <QDialog>

#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "serial/ui/ComSelectForm.h"
#include "serial/SerialPort.h"

void InstallSerialWindowHooks() {
  serialhooks::SetPortChooser([] {
    TComSelectForm form;
    const int result = dialogs::RunModal(&form);
    return result == QDialog::Accepted ? form.SelectedPort() : 0;
  });
  serialhooks::SetErrorReporter([](const std::exception& error) { ShowErrorBox(error); });
}
