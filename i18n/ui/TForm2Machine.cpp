// The options dialog's machine name: the machine on the line, for its history.
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include "config/Settings.h"
#include "history/MachineNames.h"
#include "i18n/HistoryTexts.h"
#include "i18n/ui/TForm2.h"
#include "platform/ui/Dialogs.h"

void TForm2::BuildMachineField() {
  MachineLabel = new QLabel(Panel1);
  MachineLabel->setGeometry(16, 186, 161, 17);
  MachineEdit = new QLineEdit(Panel1);
  MachineEdit->setGeometry(16, 206, 161, 22);
  MachineEdit->setMaxLength(history::kMaxNameLength);
  ApplyMachineTexts(1);
}

void TForm2::ApplyMachineTexts(int lang) {
  const i18n::HistoryTexts texts = i18n::HistoryTextsOf(lang);
  if (texts.machineFrame.isEmpty()) return;
  MachineLabel->setText(texts.machineFrame);
  MachineEdit->setToolTip(texts.machineHint);
  MachineLabel->setToolTip(texts.machineHint);
}

QString TForm2::MachineName() const { return MachineEdit->text().trimmed(); }

bool TForm2::MachineNameAccepted() {
  const QString name = MachineName();
  const history::NameRule rule = history::CheckMachineName(name);
  if (name.isEmpty() || rule == history::NameRule::Ok) return true;
  QString text = i18n::MachineNameRuleText(settings_.Sprache, int(rule));
  if (text.isEmpty()) text = i18n::MachineNameRuleText(1, int(rule));
  if (rule == history::NameRule::CommandWord) text = text.arg(history::SubcommandWords().join(QStringLiteral(", ")));
  if (rule == history::NameRule::TooLong) text = text.arg(history::kMaxNameLength);
  dialogs::Error(text);
  MachineEdit->setFocus();
  MachineEdit->selectAll();
  return false;
}

void TForm2::closeEvent(QCloseEvent* event) {
  if (MachineNameAccepted())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void TForm2::reject() {
  if (MachineNameAccepted()) QDialog::reject();
}
