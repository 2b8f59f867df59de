// The options dialog's machine name: the machine on the line, for its history, kept for
// the port it is on.
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include "config/PortMachines.h"
#include "config/Settings.h"
#include "history/HistoryRepository.h"
#include "history/HistorySync.h"
#include "history/MachineNames.h"
#include "platform/ui/WindowRoom.h"
#include "i18n/HistoryTexts.h"
#include "i18n/ui/TForm2.h"
#include "platform/ui/Dialogs.h"

// Placed in the port frame below COM4, limited to the history's maximum name length; German
// captions are set here, and the remote part of ApplyMachineTexts is skipped because RemoteLabel
// is still null until BuildRemoteField runs.
void TForm2::BuildMachineField() {
  MachineLabel = new QLabel(Panel1);
  MachineLabel->setGeometry(16, 186, 161, 17);
  MachineEdit = new QLineEdit(Panel1);
  MachineEdit->setGeometry(16, 206, 161, 22);
  MachineEdit->setMaxLength(history::kMaxNameLength);
  ApplyMachineTexts(1);
  // The name given to the port in use, at an earlier run.
  MachineEdit->setText(config::MachineOnPort(settings_.ComPort));
}

// An empty name is stored too, which clears the port's entry; a name breaking a rule is dropped
// silently here, as MachineNameAccepted is what reports it. A failed write names the file and the
// reason.
void TForm2::KeepMachineName(int port) {
  const QString name = MachineName();
  if (port < 1 || (!name.isEmpty() && history::CheckMachineName(name) != history::NameRule::Ok)) return;
  QString reason;
  if (!config::NameMachineOnPort(port, name, &reason))
    dialogs::Error(QStringLiteral("%1: %2").arg(config::PortMachinesPath(), reason));
}

// When the history folder cannot be opened the field stays empty and the reason is discarded;
// shownRemote_ records what was shown so KeepRemote can tell whether the user changed it.
void TForm2::BuildRemoteField() {
  RemoteLabel = new QLabel(room_->Canvas());
  RemoteLabel->setGeometry(16, 428, 721, 17);
  RemoteEdit = new QLineEdit(room_->Canvas());
  RemoteEdit->setGeometry(16, 446, 721, 22);
  RemoteEdit->setPlaceholderText(QStringLiteral("ssh://git@server/parlix-history.git"));
  history::Repository repo;
  QString why;
  if (repo.Open(history::HistoryFolder(), false, &why)) RemoteEdit->setText(history::RemoteUrl(repo));
  shownRemote_ = RemoteEdit->text();
  // Called again now that RemoteLabel exists, so the remote label and hints get their texts as
  // well.
  ApplyMachineTexts(1);
}

// An empty machine caption marks a language without texts, and then nothing is changed, so the
// previous language stays visible.
void TForm2::ApplyMachineTexts(int lang) {
  const i18n::HistoryTexts texts = i18n::HistoryTextsOf(lang);
  if (texts.machineFrame.isEmpty()) return;
  MachineLabel->setText(texts.machineFrame);
  MachineEdit->setToolTip(texts.machineHint);
  MachineLabel->setToolTip(texts.machineHint);
  if (!RemoteLabel) return;
  RemoteLabel->setText(texts.remoteFrame);
  RemoteEdit->setToolTip(texts.remoteHint);
  RemoteLabel->setToolTip(texts.remoteHint);
}

void TForm2::KeepChoices() {
  KeepMachineName(settings_.ComPort);
  KeepRemote();
}

// Only a trimmed value differing from the last shown one is set, including an empty one. On
// success the field shows the URL read back from the repository; on failure shownRemote_ stays, so
// the next close tries again.
void TForm2::KeepRemote() {
  const QString url = RemoteEdit->text().trimmed();
  if (url == shownRemote_) return;
  history::Repository repo;
  QString why;
  if (repo.Open(history::HistoryFolder(), true, &why) && history::SetRemote(repo, url, &why)) {
    RemoteEdit->setText(history::RemoteUrl(repo));
    shownRemote_ = RemoteEdit->text();
    return;
  }
  dialogs::Error(why);
}

QString TForm2::MachineName() const { return MachineEdit->text().trimmed(); }

// An empty name is always accepted. The rule's message comes in the current language, falling back
// to language 1 when that has none; the command-word rule lists the reserved words and the length
// rule the maximum.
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

// Ignoring the event keeps the dialog open with the offending name selected.
void TForm2::closeEvent(QCloseEvent* event) {
  if (MachineNameAccepted())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// Escape goes through the same check; when the name is refused, nothing happens and the dialog
// stays.
void TForm2::reject() {
  if (MachineNameAccepted()) QDialog::reject();
}
