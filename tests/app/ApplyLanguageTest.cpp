/*
 * Applies each language at start-up and checks that the main window's controls carry that
 * language's texts. Each case builds the window, clears form->Texts, sets Config.Sprache and calls
 * ApplyLanguageAtStart. Most expected strings come from the same i18n tables (MainTexts,
 * GridHeader), so these cases check which text lands on which control. The Spanish case instead
 * starts from a config file and checks literal strings. Values outside 1 to 5 must leave the
 * design texts untouched.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "support/MainWindowFixture.h"
#include "app/handlers/MainWindowLanguage.h"
#include "i18n/Texts.h"
#include "support/TestRows.h"

namespace {

// The parameter is the language number given to Config.Sprache.
class EachLanguage : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(EachLanguage, PutsItsTextsOnTheControls) {
  const int lang = GetParam();
  TForm1& f = make();
  // Clearing Texts first means the non-empty checks at the end prove that ApplyLanguageAtStart
  // filled them.
  form->Texts = {};
  form->Config.Sprache = lang;
  i18n::ApplyLanguageAtStart(f);

  const i18n::MainWindowTexts& t = *i18n::MainTexts(lang, false);
  const QStringList header = i18n::GridHeader(lang);
  // Row 0 is the header, and its four cells take the language's column titles in order.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(f.StringGrid1->Cells(c, 0), header[c]);
  // Only the chosen language's flag is visible, for example {3} for language 3.
  EXPECT_EQ(visibleFlags(), std::vector<int>{lang});
  // Each toolbar button shows the same string as its caption and its tool tip.
  const std::pair<QToolButton*, QString> both[] = {{f.SpeedButton6, t.openFile},
                                                   {f.SpeedButton7, t.storeFile},
                                                   {f.SpeedButton8, t.print},
                                                   {f.SpeedButton9, t.options}};
  for (const auto& [b, text] : both) {
    EXPECT_EQ(b->text(), text);
    EXPECT_EQ(b->toolTip(), text);
  }
  EXPECT_EQ(f.SpeedButton10->toolTip(), t.homepageHint);
  // The homepage caption is the same in every language.
  EXPECT_EQ(f.SpeedButton10->text(), QString("WWW.ULVO.EXAMPLE"));
  EXPECT_EQ(f.SpeedButton11->toolTip(), t.newFilesHint);
  EXPECT_EQ(f.SpeedButton11->text(), t.newFilesCaption);
  EXPECT_EQ(f.StringGrid1->toolTip(), t.gridHint);
  EXPECT_EQ(f.Memo->toolTip(), t.memoHint);
  EXPECT_EQ(f.AktParWert->toolTip(), t.valueHint);
  EXPECT_EQ(f.KundeParam->toolTip(), t.commentHint);
  EXPECT_EQ(f.Control->toolTip(), t.controlHint);
  EXPECT_EQ(f.AktFile->toolTip(), t.fileHint);
  EXPECT_EQ(f.SpeedButton1->toolTip(), t.writeAllHint);
  EXPECT_EQ(f.SpeedButton2->toolTip(), t.writeOneHint);
  EXPECT_EQ(f.SpeedButton3->toolTip(), t.readAllHint);
  EXPECT_EQ(f.SpeedButton4->toolTip(), t.readOneHint);
  EXPECT_EQ(f.SpeedButton5->toolTip(), t.compareHint);
  EXPECT_EQ(f.GroupBox1->title(), t.controlGroup);
  EXPECT_EQ(f.GroupBox2->title(), t.fileGroup);
  EXPECT_EQ(f.GroupBox3->title(), t.memoGroup);
  EXPECT_FALSE(form->Texts.TxtQuitQuestion.isEmpty());
  EXPECT_FALSE(form->Texts.TxtMemo.isEmpty());
  EXPECT_FALSE(form->Texts.TxtCannotOpenFile.isEmpty());
  EXPECT_TRUE(form->Texts.TxtTransferDone.isEmpty());  // the transfer window sets these
}

// Range(1, 6) excludes its end, so this runs languages 1 to 5.
INSTANTIATE_TEST_SUITE_P(, EachLanguage, testing::Range(1, 6), LanguageName());

TEST_F(WindowTest, SpanishStartShowsAccentedHeaderAndSpanishFlagOnly) {
  // The config lines are language, COM port and print mode, so 5 starts in Spanish with port 1 and
  // mode 1.
  writeCfg("5\r\n1\r\n1\r\n");
  TForm1& f = make();
  // The header cells keep two leading spaces, and the accented text is built with fromUtf8.
  EXPECT_EQ(f.StringGrid1->Cells(0, 0), QString::fromUtf8("  Parámetro"));
  EXPECT_EQ(f.StringGrid1->Cells(1, 0), QString("  Valor"));
  EXPECT_EQ(f.StringGrid1->Cells(2, 0), QString::fromUtf8("  Función"));
  EXPECT_EQ(f.StringGrid1->Cells(3, 0), QString::fromUtf8("  Mín/Máx"));
  EXPECT_EQ(visibleFlags(), std::vector<int>{5});
  EXPECT_EQ(form->Texts.TxtQuitQuestion, QString::fromUtf8("¿FINALIZAR PROGRAMA?    ¿FICHERO ALMACENADO?"));
}

class LanguageOutsideOneToFive : public WindowTest, public testing::WithParamInterface<int> {};

// ApplyDesignTexts runs first, so the test can show that an out-of-range language leaves these
// texts as they are.
TEST_P(LanguageOutsideOneToFive, LeavesDesignTexts) {
  const int lang = GetParam();
  TForm1& f = make();
  i18n::ApplyDesignTexts(f);
  form->Texts = {};
  form->Config.Sprache = lang;
  i18n::ApplyLanguageAtStart(f);
  EXPECT_EQ(f.SpeedButton6->text(), QString::fromUtf8("DATEI ÖFFEN"));
  EXPECT_TRUE(f.SpeedButton6->toolTip().isEmpty());
  EXPECT_EQ(f.SpeedButton7->text(), QString("SPEICHERN"));
  EXPECT_EQ(f.SpeedButton11->toolTip(), QString("Neue Ulvo Dateien von Ulvo Homepage laden"));
  EXPECT_EQ(f.Control->toolTip(), QString("AKTUELLE STEUERUNG"));
  EXPECT_TRUE(f.SpeedButton3->toolTip().isEmpty());
  EXPECT_EQ(f.GroupBox1->title(), QString("CONTROL"));
  // With no valid language, the header cells stay empty, no flag is shown and Texts stays cleared.
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(f.StringGrid1->Cells(c, 0).isEmpty());
  EXPECT_TRUE(visibleFlags().empty());
  EXPECT_TRUE(form->Texts.TxtQuitQuestion.isEmpty());
  EXPECT_TRUE(form->Texts.TxtPage.isEmpty());
}

// The values are one below the range, one above it, and a negative number.
INSTANTIATE_TEST_SUITE_P(, LanguageOutsideOneToFive, testing::Values(0, 6, -1), LanguageName());

}  // namespace
