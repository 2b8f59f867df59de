// The main window's options button.
#include "app/TForm1.h"
#include "app/handlers/MainWindowLanguage.h"
#include "i18n/ui/TForm2.h"
#include "link/ui/TForm3.h"
#include "platform/ui/Dialogs.h"
#include "print/ui/TForm4.h"
#include "serial/ui/WindowHooks.h"
#include "serial/SerialPort.h"

void TForm1::SpeedButton9Click() {
  if (!CommitPendingEdit()) return;
  TForm2* options = Windows.Options();
  if (!options) return;
  // The dialog changes the main window behind it through this call.
  // The transfer window follows at its next command, so that it never mixes two languages.
  options->ApplyToMainWindow = [this](int lang) { i18n::ApplyChosenLanguage(*this, lang); };
  // A port that cannot be opened is named with its device in the error box.
  options->MovePort = [this](int port) {
    TForm3* transfer = Windows.Transfer();
    if (!transfer) return;
    DeliverReportingPortErrors(*transfer->SerialPort1, [transfer, port] {
      transfer->Engine().ChoosePort(port);
      return true;
    });
  };
  // A port that is open on the number just bound closes and opens again, on the new device.
  options->PortBound = [this](int port) {
    TForm3* transfer = Windows.Transfer();
    if (!transfer) return;
    TSerialPort& serial = *transfer->SerialPort1;
    if (serial.ComNumber() != port || !serial.Open()) return;
    DeliverReportingPortErrors(serial, [&serial] {
      serial.SetOpen(false);
      serial.SetOpen(true);
      return true;
    });
  };
  // Marking the current language and port runs their handlers on the first opening only:
  // from then on the options-dialog forms of the texts are in effect.
  options->MarkLanguage(Config.Sprache);
  options->MarkPort(Config.ComPort);
  options->RefreshPorts();
  // The print dialog's choice of DruckModus is marked along with them.
  if (TForm4* printing = Windows.Print()) printing->MarkChoice();
  dialogs::RunModal(options);
  options->KeepChoices();
  History.ShowMachineName();
}
