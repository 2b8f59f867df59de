/*
 * Carries out the transfer engine's view calls on the controls of the transfer window it was
 * given, reaching them through that window's public members and calling its LayOut whenever
 * something shown changes the window's size. A command runs from CommandStarting, through status,
 * progress and result lines, to CommandEnded, and each value the engine stores is passed to the
 * main window's OnValueStored hook. Result lines are added as enabled but not selectable; a line
 * the engine then lists as a difference becomes selectable and is kept by its difference index in
 * differenceItems_, so marking, settling and withdrawing work on the list's own items. The apply
 * buttons follow the OK button and the engine's CanApplyDifferences.
 */
#include "link/ui/TransferWindowView.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "config/Settings.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "link/TransferStop.h"
#include "link/ui/TForm3.h"
#include "link/ui/WritableCheck.h"
#include "platform/Cp850.h"
#include "platform/ui/Dialogs.h"
#include "serial/ui/LightController.h"

namespace {

// A settled difference: no longer to be marked, drawn in green.
const QColor kSettledColor(90, 220, 90);

}  // namespace

TransferWindowView::TransferWindowView(TForm3& window, const config::Settings& settings, i18n::Texts& texts,
                                       const ParameterSet& set)
    : w_(window), settings_(settings), texts_(texts), set_(set) {}

void TransferWindowView::ApplyLanguage(int lang) {
  // A number IsLanguage refuses leaves the captions, the hints and linkChangedText_ as they were;
  // linkChangedText_ is what DifferencesWithdrawn later writes into the status line.
  if (!i18n::IsLanguage(lang)) return;
  const i18n::ApplyTexts t = i18n::CompareApplyTexts(lang);
  w_.MarkAllButton->setText(t.markAll);
  w_.MarkAllButton->setToolTip(t.markAllHint);
  w_.WriteMarkedButton->setText(t.write);
  w_.WriteMarkedButton->setToolTip(t.writeHint);
  w_.TakeMarkedButton->setText(t.take);
  w_.TakeMarkedButton->setToolTip(t.takeHint);
  linkChangedText_ = t.linkChanged;
}

QList<int> TransferWindowView::MarkedDifferences() const {
  // The map is walked in ascending key order, so the indexes come back sorted; settled and
  // withdrawn lines were deselected and made unselectable, so they do not show up here.
  QList<int> marked;
  for (auto it = differenceItems_.begin(); it != differenceItems_.end(); ++it)
    if (it.value()->isSelected()) marked << it.key();
  return marked;
}

void TransferWindowView::MarkAllDifferences() {
  // Items whose selectable flag was taken away are skipped, so settled differences stay unmarked.
  for (QListWidgetItem* item : differenceItems_)
    if (item->flags() & Qt::ItemIsSelectable) item->setSelected(true);
}

void TransferWindowView::ShowStopDetails(const QStringList& lines) {
  // An empty list hides the label, and LayOut follows so the window's height tracks whether the
  // label is shown.
  w_.StopDetails->setText(lines.join(QLatin1Char('\n')));
  w_.StopDetails->setVisible(!lines.isEmpty());
  w_.LayOut();
}

void TransferWindowView::UpdateApplyButtons() {
  // Not after the control stopped the transfer (programming mode, seam not finished).
  const bool open = w_.OK->isVisibleTo(&w_) && w_.Engine().CanApplyDifferences();
  for (QPushButton* b : {w_.MarkAllButton, w_.WriteMarkedButton, w_.TakeMarkedButton}) b->setVisible(open);
  // Mark all stays enabled, but Write and Take need at least one marked line: with three open
  // differences and none marked, both are greyed.
  const bool any = !MarkedDifferences().isEmpty();
  w_.WriteMarkedButton->setEnabled(any);
  w_.TakeMarkedButton->setEnabled(any);
  w_.LayOut();
}

void TransferWindowView::ClearForNextCommand() {
  // Status, bar and OK are reset, but the result lines and the stop details stay; CommandStarting
  // hides the details and ClearResultLines empties the list.
  showsStop_ = false;
  w_.Label1->clear();
  w_.ProgressBar1->setValue(w_.ProgressBar1->minimum());
  ShowOk(false);
}

void TransferWindowView::CommandStarting() {
  showsStop_ = false;
  ShowStopDetails({});
  // The language is fixed here, so the stop texts and the dialect box of this command speak it
  // even if Sprache changes while the command runs.
  commandLanguage_ = settings_.Sprache;
  if (i18n::IsLanguage(settings_.Sprache)) w_.setWindowTitle(i18n::TransferCaption(settings_.Sprache));
  ApplyLanguage(settings_.Sprache);
  i18n::AssignTransferSlots(texts_, settings_.Sprache);
  w_.LightController1->SetWatching(true);
}

void TransferWindowView::SetStatus(const QString& text) { w_.Label1->setText(text); }

void TransferWindowView::SetProgressRange(int minimum, int maximum) {
  // An empty range would turn the bar into a busy indicator that never stops.
  w_.ProgressBar1->setRange(minimum, std::max(maximum, minimum + 1));
}

void TransferWindowView::SetProgress(int position) { w_.ProgressBar1->setValue(position); }

void TransferWindowView::ValueStored(int row, const QByteArray& text) {
  // With no hook set, the value goes no further.
  if (w_.Hooks.OnValueStored) w_.Hooks.OnValueStored(row, text);
}

void TransferWindowView::ClearResultLines() {
  differenceItems_.clear();
  w_.ListBox1->clear();
}

void TransferWindowView::AddResultLine(const QString& line) {
  auto* item = new QListWidgetItem(line, w_.ListBox1);
  // Only enabled, not selectable: a plain result line cannot be marked until DifferenceListed
  // opens it.
  item->setFlags(Qt::ItemIsEnabled);
  w_.ListBox1->scrollToBottom();
}

void TransferWindowView::DifferenceListed(int index) {
  // Takes the list's last line, so it must come right after the AddResultLine of that difference;
  // an empty list changes nothing, and an index listed again points at the newer line.
  QListWidgetItem* item = w_.ListBox1->item(w_.ListBox1->count() - 1);
  if (!item) return;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  differenceItems_[index] = item;
}

void TransferWindowView::DifferenceSettled(int index) {
  // An index never listed gives a null item and nothing happens; a settled line loses its mark,
  // can no longer be selected and turns green.
  QListWidgetItem* item = differenceItems_.value(index);
  if (!item) return;
  item->setSelected(false);
  item->setFlags(Qt::ItemIsEnabled);
  item->setForeground(kSettledColor);
}

void TransferWindowView::DifferenceLineChanged(int index, const QString& line) {
  // Only the text is replaced; the line's mark and flags stay as they were.
  if (QListWidgetItem* item = differenceItems_.value(index)) item->setText(line);
}

void TransferWindowView::DifferencesWithdrawn() {
  // Each difference line loses its mark and selectability but stays in differenceItems_, so later
  // DifferenceSettled or DifferenceLineChanged calls still find it.
  for (QListWidgetItem* item : differenceItems_) {
    item->setSelected(false);
    item->setFlags(Qt::ItemIsEnabled);
  }
  w_.Label1->setText(linkChangedText_);
  UpdateApplyButtons();
}

void TransferWindowView::SetHeading(const QString& text) { w_.Label5->setText(text); }

void TransferWindowView::ShowResultPanel() {
  w_.Panel3->show();
  w_.LayOut();
}

void TransferWindowView::ShowOk(bool visible) {
  // The apply buttons depend on OK being shown, so they are worked out again each time.
  w_.OK->setVisible(visible);
  UpdateApplyButtons();
}

void TransferWindowView::NoAnswer() { dialogs::Error(texts_.TxtNoAnswer); }

void TransferWindowView::ValuesNotWritable(const QStringList& problems) { ShowUnwritable(texts_, problems); }

void TransferWindowView::DialectMismatch() {
  const TransferEngine& engine = w_.Engine();
  const TransferCommands command = engine.Link().TransferCommand;
  // WriteAll, WriteOne and WriteMarked choose the write wording of the box; every other command
  // gets the other wording.
  const bool writes = command == TransferCommands::WriteAll || command == TransferCommands::WriteOne ||
                      command == TransferCommands::WriteMarked;
  dialogs::Error(i18n::DialectMismatchText(commandLanguage_, engine.State().DialectUndecided, writes));
}

void TransferWindowView::CloseWindow() { w_.close(); }

// Escape (here or on the main window), the close box or a port error cut the command short:
// the window says so in the language it speaks, and waits at OK like after any other end.
void TransferWindowView::CommandEnded(CommandResult result) {
  // Any other result only refreshes the apply buttons and leaves the status line as the engine set
  // it.
  if (result != CommandResult::Stopped && result != CommandResult::PortError) {
    UpdateApplyButtons();
    return;
  }
  // Stays true until the next CommandStarting or ClearForNextCommand.
  showsStop_ = true;
  w_.Label1->setText(i18n::TransferStoppedText(commandLanguage_));
  w_.ProgressBar1->setValue(w_.ProgressBar1->minimum());
  // Under the stop: how far the command came, then the row whose write may have reached the
  // control.
  QStringList details;
  const TransferEngine& engine = w_.Engine();
  // A count whose total is 0 adds no count line; each outcome still marked in flight adds a line
  // with its number decoded from code page 850 and trimmed.
  const StopCount count = CountAtStop(set_, engine.State(), engine.Link().TransferCommand);
  if (count.total > 0) details << i18n::TransferCountText(commandLanguage_, count.word, count.done, count.total);
  for (const RowOutcome& o : engine.State().Outcomes)
    if (o.inFlight) details << i18n::RowInFlightText(commandLanguage_, platform::DecodeCp850(o.num).trimmed());
  ShowStopDetails(details);
  // A compare cut short shows the differences it found so far, under the words that say
  // how far it came.
  if (engine.Link().TransferCommand == TransferCommands::Compare && !engine.State().Differences.isEmpty()) {
    SetHeading(texts_.TxtCompareHeading);
    ShowResultPanel();
  }
  // OK is shown, made the default and given focus, so Enter ends the wait; ShowOk also works out
  // the apply buttons again.
  ShowOk(true);
  w_.OK->setDefault(true);
  w_.OK->setFocus();
}
