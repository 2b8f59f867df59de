// Photographs the history dialog over the main window: a year of points of machine M12 with
// the demo set (parameter 100 moved now and then), the demo set opened, M12 named in the
// options dialog, the dialog on a point with differences. scripts/screenshot runs it under a
// virtual display.
// Usage: history_dialog_shot <png file>   (PARLIX_HOME names the data root)
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <cstdio>

#include "app/TForm1.h"
#include "history/HistoryKeeper.h"
#include "history/ui/HistoryDialog.h"
#include "i18n/ui/TForm2.h"
#include "platform/DataRoot.h"
#include "platform/ui/Dialogs.h"
#include "support/WindowShot.h"

namespace {

// Twelve visits: a read-all each, parameter 100 at the value of the visit.
bool MakeHistory() {
  QFile demo(QStringLiteral(PARLIX_DEMO_FILE));
  ParamFile set;
  if (!demo.open(QIODevice::ReadOnly) || !ReadParamFile(demo.readAll(), &set)) return false;
  const int values[] = {4000, 4000, 4200, 4200, 3800, 3800, 3800, 4500, 4500, 4100, 4100, 4300};
  const QDateTime first(QDate(2024, 1, 15), QTime(9, 0), Qt::OffsetFromUTC, 3600);
  for (int visit = 0; visit < 12; ++visit) {
    history::CommandFacts facts;
    facts.machine = QStringLiteral("M12");
    facts.command = visit % 4 == 3 ? TransferCommands::Compare : TransferCommands::ReadAll;
    facts.comPort = 1;
    facts.device = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    facts.dialect = 1;
    facts.result = CommandResult::Done;
    facts.when = first.addDays(visit * 31 + visit % 3);
    for (int row = 1; row <= set.entryCount(); ++row) {
      const ParamEntry& e = set.entries[size_t(row - 1)];
      if (e.num.trimmed() == ".") continue;
      RowOutcome o;
      o.kind = RowOutcome::Kind::Read;
      o.row = row;
      o.num = e.num;
      o.pc = e.wert;
      o.control = e.num.trimmed() == "100" ? QByteArray::number(values[visit])
                  : e.num.trimmed() == "109" ? QByteArray::number(55 + visit % 2 * 5)
                                             : e.wert;
      facts.outcomes << o;
    }
    history::Keeper keeper(QStringLiteral("window"));
    keeper.onFailure = [](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
    keeper.Keep(set, facts);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return RunWindowShot(argc, argv, [](const QString& out) {
    if (!MakeHistory()) return false;
    bool saved = false;
    dialogs::SetResponder([&](const dialogs::Request& request) {
      // The demo set where the window's first start put it, as a user opens it.
      dialogs::Answer answer{0, platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "QM52DEMO.PAR", 1};
      auto* dialog = qobject_cast<HistoryDialog*>(request.dialog);
      if (request.type != dialogs::Request::Modal || !dialog) return answer;
      dialog->show();
      dialog->ChoosePoint(4);
      RunEventsAWhile(800);
      saved = SaveScreen(out);
      dialog->hide();
      return answer;
    });
    TForm1 form;
    auto* options = new TForm2(form.Config, form.Texts, &form);
    form.show();
    RunEventsAWhile(500);
    form.SpeedButton6->click();
    options->MachineEdit->setText(QStringLiteral("M12"));
    form.StringGrid1->SetRow(2);
    RunEventsAWhile(300);
    form.SpeedButton12->click();
    return saved;
  });
}
