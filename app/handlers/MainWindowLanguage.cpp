/*
 * Puts the language texts onto the main window's controls, through three entry points: the design
 * state, the language from the configuration at start, and a language chosen later in the options
 * dialog. Each routine only places texts it gets from LanguageTables.h and HistoryTexts.h.
 * SetHints is shared by all three, so a hint changed there changes in every path. Only the start
 * path fills the message slots in f.Texts; a later choice leaves them as they were.
 */
#include "app/handlers/MainWindowLanguage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/TForm1.h"
#include "i18n/HistoryTexts.h"
#include "i18n/LanguageTables.h"
#include "platform/ui/QtTexts.h"

namespace i18n {
namespace {

// The history button, which the design does not have: its caption in every language.
void ApplyHistoryButton(TForm1& f, int lang) {
  // An empty button text leaves the caption and hint that the button already carries.
  const HistoryTexts t = HistoryTextsOf(lang);
  if (t.button.isEmpty()) return;
  f.SpeedButton12->setText(t.button);
  f.SpeedButton12->setToolTip(t.buttonHint);
}

// Also sets SpeedButton11's caption and the three group box titles, not only tool tips.
void SetHints(TForm1& f, const MainWindowTexts& t) {
  f.SpeedButton10->setToolTip(t.homepageHint);
  f.SpeedButton11->setToolTip(t.newFilesHint);
  f.SpeedButton11->setText(t.newFilesCaption);
  f.StringGrid1->setToolTip(t.gridHint);
  f.Memo->setToolTip(t.memoHint);
  f.AktParWert->setToolTip(t.valueHint);
  f.KundeParam->setToolTip(t.commentHint);
  f.Control->setToolTip(t.controlHint);
  f.AktFile->setToolTip(t.fileHint);
  f.SpeedButton1->setToolTip(t.writeAllHint);
  f.SpeedButton2->setToolTip(t.writeOneHint);
  f.SpeedButton3->setToolTip(t.readAllHint);
  f.SpeedButton4->setToolTip(t.readOneHint);
  f.SpeedButton5->setToolTip(t.compareHint);
  f.GroupBox1->setTitle(t.controlGroup);
  f.GroupBox2->setTitle(t.fileGroup);
  f.GroupBox3->setTitle(t.memoGroup);
}

}  // namespace

void ApplyDesignTexts(TForm1& f) {
  const MainWindowTexts& t = DesignMainTexts();
  f.SpeedButton6->setText(t.openFile);
  f.SpeedButton7->setText(t.storeFile);
  f.SpeedButton8->setText(t.print);
  f.SpeedButton9->setText(t.options);
  // The design shows no hints here; ApplyMainWindowTexts later gives each of these buttons its
  // caption as its hint.
  for (QToolButton* b : {f.SpeedButton6, f.SpeedButton7, f.SpeedButton8, f.SpeedButton9})
    b->setToolTip(QString());
  SetHints(f, t);
  // Clears the four cells of header row 0.
  for (int c = 0; c < 4; ++c) f.StringGrid1->SetCells(c, 0, QString());
  for (QLabel* flag : {f.Image2, f.Image3, f.Image4, f.Image5, f.Image6}) flag->hide();
  // The design has no history button, so its caption is taken from language 1.
  f.SpeedButton12->setText(HistoryTextsOf(1).button);
}

void ApplyMainWindowTexts(TForm1& f, const MainWindowTexts& t) {
  // The four file and dialog buttons carry the same text as caption and hint.
  const std::pair<QToolButton*, QString> captioned[] = {{f.SpeedButton6, t.openFile},
                                                        {f.SpeedButton7, t.storeFile},
                                                        {f.SpeedButton8, t.print},
                                                        {f.SpeedButton9, t.options}};
  for (const auto& [button, text] : captioned) {
    button->setText(text);
    button->setToolTip(text);
  }
  SetHints(f, t);
}

void ApplyGridHeader(TForm1& f, int lang) {
  const QStringList header = GridHeader(lang);
  // At most four columns are filled; a shorter header leaves the later cells as they were.
  for (int c = 0; c < header.size() && c < 4; ++c) f.StringGrid1->SetCells(c, 0, header[c]);
}

void ApplyFlag(TForm1& f, int lang) {
  if (!IsLanguage(lang)) return;
  QLabel* const flags[] = {f.Image2, f.Image3, f.Image4, f.Image5, f.Image6};
  // Flag index i stands for language i + 1, so language 3 shows Image4 and hides the other four.
  for (int i = 0; i < 5; ++i) flags[i]->setVisible(i + 1 == lang);
}

void ApplyLanguageAtStart(TForm1& f) {
  const int lang = f.Config.Sprache;
  if (!IsLanguage(lang)) return;
  ApplyGridHeader(f, lang);
  // False selects the start-up forms of the texts; ApplyChosenLanguage passes true for the
  // options-dialog forms.
  ApplyMainWindowTexts(f, *MainTexts(lang, false));
  ApplyHistoryButton(f, lang);
  ApplyFlag(f, lang);
  AssignStartSlots(f.Texts, lang);
  UseQtTexts(lang);
}

void ApplyChosenLanguage(TForm1& f, int lang) {
  const MainWindowTexts* texts = MainTexts(lang, true);
  if (!texts) return;
  ApplyFlag(f, lang);
  ApplyGridHeader(f, lang);
  ApplyMainWindowTexts(f, *texts);
  UseQtTexts(lang);
  ApplyHistoryButton(f, lang);
  f.Marks.ShowEditState();  // the count of changed rows in the new language
}

}  // namespace i18n
