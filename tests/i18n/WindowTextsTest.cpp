/*
 * Tests the per-language tables of window texts. These are MainWindowTexts obtained by pointer
 * from MainTexts in a start form or an options form, the grid header as QStrings and as code page
 * 850 bytes, the option, print and adapter dialog texts, the language button caption, design-time
 * defaults and language-independent texts. kFields gives 21 member pointers whose order is the
 * column order of kMainStart; the options form equals the start form except at the kOptionsDiffs
 * entries. Numbers outside 1 to 5 must yield nullptr or empty values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "i18n/FixedTexts.h"
#include "i18n/LanguageTables.h"

namespace {

using i18n::MainWindowTexts;
// Decodes UTF-8 literals so that accented expectations compare equal to QString results.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Pairs a MainWindowTexts member pointer with a name printed on failure.
struct Field {
  QString MainWindowTexts::*member;
  const char* name;
};
// These 21 entries must stay in the same order as the 21 columns of each kMainStart row, since
// tests index both with the same f.
const Field kFields[] = {
    {&MainWindowTexts::openFile, "openFile"},
    {&MainWindowTexts::storeFile, "storeFile"},
    {&MainWindowTexts::print, "print"},
    {&MainWindowTexts::options, "options"},
    {&MainWindowTexts::homepageHint, "homepageHint"},
    {&MainWindowTexts::newFilesHint, "newFilesHint"},
    {&MainWindowTexts::newFilesCaption, "newFilesCaption"},
    {&MainWindowTexts::gridHint, "gridHint"},
    {&MainWindowTexts::memoHint, "memoHint"},
    {&MainWindowTexts::valueHint, "valueHint"},
    {&MainWindowTexts::commentHint, "commentHint"},
    {&MainWindowTexts::controlHint, "controlHint"},
    {&MainWindowTexts::fileHint, "fileHint"},
    {&MainWindowTexts::writeAllHint, "writeAllHint"},
    {&MainWindowTexts::writeOneHint, "writeOneHint"},
    {&MainWindowTexts::readAllHint, "readAllHint"},
    {&MainWindowTexts::readOneHint, "readOneHint"},
    {&MainWindowTexts::compareHint, "compareHint"},
    {&MainWindowTexts::controlGroup, "controlGroup"},
    {&MainWindowTexts::fileGroup, "fileGroup"},
    {&MainWindowTexts::memoGroup, "memoGroup"},
};

// Start-up texts of the main window, one column per field in the order of kFields.
const char* const kMainStart[5][21] = {
    {" DATEI ÖFFNEN ", " DATEI SPEICHERN ", " DRUCKEN ", " OPTIONEN ", "ULVO HOMEPAGE",
     "Neue Dateien von Ulvo Homepage laden", "NEUE DATEIEN", " PARAMETER AUSWÄHLEN ",
     " TEXT EINGEBEN ", " PARAMETER ÄNDERN ", " KOMMENTAR EINGEBEN ", " AUSGEWÄHLTE STEUERUNG ",
     " AUSGEWÄHLTE DATEI ", " ALLE PARAMETER VOM PC -> STEUERUNG ",
     " GEWÄHLTER PARAMETER VOM PC -> STEUERUNG ", " ALLE PARAMETER VON STEUERUNG -> PC ",
     " GEWÄHLTER PARAMETER VON STEUERUNG -> PC ", " PARAMETER VERGLEICHEN", " STEUERUNG ",
     " DATEI ", " MEMO "},
    {" OPEN FILE ", " STORE FILE ", " PRINT ", " OPTIONS ", "ULVO HOMEPAGE",
     "Load new files from Ulvo homepage", "NEW FILES", " SELECT PARAMETER ", " INPUT TEXT ",
     " CHANGE PARAMETER ", " INPUT COMMENT ", " SELECTED CONTROL ", " SELECTED FILE ",
     " ALL PARAMETERS FROM PC -> CONTROL ", " SELECTED PARAMETER FROM PC -> CONTROL ",
     " ALL PARAMETER FROM CONTROL -> PC ", " SELECTED PARAMETER FROM CONTROL -> PC ",
     " COMPARE PARAMETERS", " CONTROL ", " FILE ", " MEMO "},
    {" OUVRIR FICHIER ", " MÉMORISER FICHIER ", " IMPRIMER ", " OPTIONS ", "PAGE D'ACCUEIL ULVO",
     "Charger nouveaux fichiers de la page d'accueil Ulvo", "NOUVEAUX FICHIERS",
     " SÉLECTIONNER PARAMÈTRE ", " INTRODUIRE TEXTE ", " CHANGER PARAMÈTRE ",
     " INTRODUIRE COMMENTAIRE ", " CONTRÔLE SÉLECTIONNÉ ", " FICHIER SÉLECTIONNÉ ",
     " TOUS LES PARAMÈTRES DU PC (OP) -> CONTRÔLE ", " PARAMÈTRE SÉLECTIONNÉ DU PC (OP) -> CONTRÔLE ",
     " TOUS LES PARAMÈTRES DU CONTRÔLE -> PC (OP) ", " PARAMÈTRE SÉLECTIONNÉ DU CONTRÔLE -> PC (OP) ",
     " COMPARER PARAMÈTRES", " CONTRÔLE ", " FICHIER ", " NOTE "},
    {" APRIRE FILE ", " MEMORIZZARE FILE ", " STAMPARE ", " OPZIONI ", "PAGINA INIZIALE ULVO",
     "Caricare nuovi file dalla pagina iniziale Ulvo", "NUOVI FILE", " SELEZIONARE PARAMETRO ",
     " IMMETTERE TESTO ", " CAMBIARE PARAMETRO ", " IMMETTERE COMMENTO ",
     " PANNELLO DI COMANDO SELEZIONATO ", " FILE SELEZIONATO ",
     " TUTTI I PARAMETRI DA PC -> PANNELLO DI COMANDO ",
     " PARAMETRO SELEZIONATO DA PC -> PANNELLO DI COMANDO ",
     " TUTTI I PARAMETRI DA PANNELLO DI COMANDO -> PC ",
     " PARAMETRO SELEZIONATO DA PANNELLO DI COMANDO -> PC ", " CONFRONTARE PARAMETRI",
     " PANNELLO DI COMANDO ", " FILE ", " APPUNTO "},
    {" ABRIR FICHERO ", " ALMACENAR FICHERO ", " IMPRIMIR ", " OPCIONES ", "PÁGINA WEB de ULVO",
     "Cargar ficheros nuevos de la página web de Ulvo", "FICHEROS NUEVOS",
     " SELECCIONAR PARÁMETRO ", " INTRODUCIR TEXTO ", " CAMBIAR PARÁMETRO ",
     " INTRODUCIR COMENTARIO ", " CONTROL SELECCIONADO ", " FICHERO SELECCIONADO ",
     " TODOS LOS PARÁMETROS DE LA COMPUTADORA -> CONTROL ",
     " PARAMETRO SELECCIONADO DE LA COMPUTADORA -> CONTROL ",
     " TODOS LOS PARÁMETROS DEL CONTROL -> COMPUTADORA ",
     " PARAMETRO SELECCIONADO DEL CONTROL -> COMPUTADORA ", " COMPARAR PARÁMETROS", " CONTROL ",
     " FICHERO ", " APUNTE "},
};

// Where the options dialog's forms differ from the start-up ones.
struct OptionsDiff {
  int lang;
  QString MainWindowTexts::*member;
  const char* text;
};
// Only these four members differ between the two forms; languages 1 and 3 have no entries, so
// their options form must equal the start form exactly.
const OptionsDiff kOptionsDiffs[] = {
    {2, &MainWindowTexts::readAllHint, " ALL PARAMETERS FROM CONTROL -> PC "},
    {4, &MainWindowTexts::writeAllHint, " TUTTI I PARAMETRI DA PC -> PANNELLO DI COMANDO"},
    {5, &MainWindowTexts::writeOneHint, " PARÁMETRO SELECCIONADO DE LA COMPUTADORA -> CONTROL "},
    {5, &MainWindowTexts::readOneHint, " PARÁMETRO SELECCIONADO DEL CONTROL -> COMPUTADORA "},
};

// Has no state of its own; it exists only to take the language parameter.
class Windows : public ::testing::TestWithParam<int> {};

TEST_P(Windows, MainWindowStartForms) {
  const int lang = GetParam();
  const MainWindowTexts* t = i18n::MainTexts(lang, false);
  // ASSERT stops the test before the loop dereferences a null table.
  ASSERT_NE(t, nullptr);
  for (size_t f = 0; f < std::size(kFields); ++f)
    EXPECT_EQ(t->*kFields[f].member, S(kMainStart[lang - 1][f])) << lang << " " << kFields[f].name;
}

TEST_P(Windows, MainWindowOptionsForms) {
  const int lang = GetParam();
  const MainWindowTexts* t = i18n::MainTexts(lang, true);
  ASSERT_NE(t, nullptr);
  for (size_t f = 0; f < std::size(kFields); ++f) {
    // Starts from the start form and swaps in a kOptionsDiffs text only when both the language and
    // the member match.
    QString want = S(kMainStart[lang - 1][f]);
    for (const OptionsDiff& d : kOptionsDiffs)
      if (d.lang == lang && d.member == kFields[f].member) want = S(d.text);
    EXPECT_EQ(t->*kFields[f].member, want) << lang << " " << kFields[f].name;
  }
}

TEST_P(Windows, GridHeaderOnScreenAndInCodePage850) {
  const int lang = GetParam();
  const char* const screen[5][4] = {
      {"  Parameter", "  Wert", "  Funktion", "  Min/Max"},
      {"  Parameter", "  Value", "  Function", "  Min/Max"},
      {"  Paramètre", "  Valeur", "  Fonction", "  Min/Max"},
      {"  Parametro", "  Valore", "  Funzione", "  Min/Max"},
      {"  Parámetro", "  Valor", "  Función", "  Mín/Máx"},
  };
  // The bytes GridHeaderCp850 must return, which differ from the screen row only in accented
  // cells.
  const char* const oem[5][4] = {
      {"  Parameter", "  Wert", "  Funktion", "  Min/Max"},
      {"  Parameter", "  Value", "  Function", "  Min/Max"},
      {"  Param\x8Atre", "  Valeur", "  Fonction", "  Min/Max"},
      {"  Parametro", "  Valore", "  Funzione", "  Min/Max"},
      {"  Par\xA0metro", "  Valor", "  Funci\xA2n", "  M\xA1n/M\xA0x"},
  };
  const QStringList header = i18n::GridHeader(lang);
  const QList<QByteArray> bytes = i18n::GridHeaderCp850(lang);
  ASSERT_EQ(header.size(), 4);
  ASSERT_EQ(bytes.size(), 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(header[c], S(screen[lang - 1][c])) << lang << " col " << c;
    EXPECT_EQ(bytes[c], QByteArray(oem[lang - 1][c])) << lang << " col " << c;
    // Each header cell must begin with exactly two blanks followed by a non-blank character.
    EXPECT_TRUE(header[c].startsWith("  ") && header[c][2] != ' ');
  }
}

TEST_P(Windows, DialogTexts) {
  const int lang = GetParam();
  struct Dialog {
    const char* options[3];
    const char* print[4];
    const char* button;
  };
  const Dialog expected[] = {
      {{"OPTIONEN", "SPRACHE", "RS232-PORT"}, {"DRUCKEN", "MIT MEMO", "OHNE MEMO", "NUR MEMO"}, "DEUTSCH"},
      {{"OPTIONS", "LANGUAGE", "RS232-PORT"}, {"PRINT", "WITH MEMO", "WITHOUT MEMO", "ONLY MEMO"}, "ENGLISH"},
      {{"OPTIONS", "LANGUE", "RS232-PORT"}, {"IMPRIMER", "AVEC NOTE", "SANS NOTE", "NOTE SEULEMENT"}, "FRANCAIS"},
      {{"OPZIONI", "LINGUA", "RS232-PORT"}, {"STAMPARE", "CON APPUNTO", "SENZ'APPUNTO", "SOLO APPUNTO"}, "ITALIANO"},
      {{"OPCIONES", "IDIOMA", "RS232-PORT"}, {"IMPRIMIR", "CON APUNTE", "SIN APUNTE", "SÓLO APUNTE"}, "ESPANOL"},
  };
  // The rows are indexed by lang - 1, in the order German, English, French, Italian, Spanish.
  const Dialog& e = expected[lang - 1];
  const i18n::OptionsTexts o = i18n::OptionsDialogTexts(lang);
  EXPECT_EQ(o.caption, S(e.options[0]));
  EXPECT_EQ(o.languageFrame, S(e.options[1]));
  EXPECT_EQ(o.portFrame, S(e.options[2]));
  const i18n::PrintTexts p = i18n::PrintDialogTexts(lang);
  EXPECT_EQ(p.caption, S(e.print[0]));
  EXPECT_EQ(p.withMemo, S(e.print[1]));
  EXPECT_EQ(p.withoutMemo, S(e.print[2]));
  EXPECT_EQ(p.memoOnly, S(e.print[3]));
  // The language button caption is the language's own name, which is the same whatever language is
  // current.
  EXPECT_EQ(i18n::LanguageButtonCaption(lang), S(e.button));
  // The adapter texts exist in every language; the bind button names the port.
  const i18n::AdapterTexts a = i18n::OptionsAdapterTexts(lang);
  // Only non-emptiness is checked for the adapter texts, not their exact wording.
  for (const QString& text : {a.frame, a.present, a.bind, a.refresh, a.none, a.network, a.bindAddress})
    EXPECT_FALSE(text.isEmpty());
  for (const QString& bind : {a.bind, a.bindAddress}) {
    // Each bind text has exactly one %1 placeholder.
    EXPECT_EQ(bind.count("%1"), 1);
    // arg(3) must produce "COM3", so the placeholder has to come directly after the letters COM.
    EXPECT_TRUE(bind.arg(3).contains("COM3")) << bind.toStdString();
  }
}

// Runs every Windows test for language numbers 1 to 5.
INSTANTIATE_TEST_SUITE_P(Languages, Windows, ::testing::Values(1, 2, 3, 4, 5));

TEST(WindowRules, NothingOutsideOneToFive) {
  // Zero, one past the end, and a negative number are all rejected the same way.
  for (int lang : {0, 6, -3}) {
    EXPECT_FALSE(i18n::IsLanguage(lang));
    // MainTexts signals an unknown number with nullptr in both forms, not with an empty table.
    EXPECT_EQ(i18n::MainTexts(lang, false), nullptr);
    EXPECT_EQ(i18n::MainTexts(lang, true), nullptr);
    EXPECT_TRUE(i18n::GridHeader(lang).isEmpty());
    EXPECT_TRUE(i18n::GridHeaderCp850(lang).isEmpty());
    EXPECT_TRUE(i18n::OptionsDialogTexts(lang).caption.isEmpty());
    EXPECT_TRUE(i18n::OptionsDialogTexts(lang).languageFrame.isEmpty());
    EXPECT_TRUE(i18n::PrintDialogTexts(lang).caption.isEmpty());
    EXPECT_TRUE(i18n::PrintDialogTexts(lang).memoOnly.isEmpty());
    EXPECT_TRUE(i18n::TransferCaption(lang).isEmpty());
    EXPECT_TRUE(i18n::TransferStoppedText(lang).isEmpty());
    EXPECT_TRUE(i18n::TransferCountText(lang, i18n::CountWord::Read, 1, 2).isEmpty());
    EXPECT_TRUE(i18n::LanguageButtonCaption(lang).isEmpty());
    EXPECT_TRUE(i18n::OptionsAdapterTexts(lang).frame.isEmpty());
  }
}

TEST(WindowRules, DesignTexts) {
  // The design texts are German defaults without the padding blanks of the start forms, plus some
  // wording of their own.
  const MainWindowTexts& d = i18n::DesignMainTexts();
  EXPECT_EQ(d.openFile, S("DATEI ÖFFEN"));  // spelled so in the design
  EXPECT_EQ(d.storeFile, "SPEICHERN");
  EXPECT_EQ(d.print, "DRUCKEN");
  EXPECT_EQ(d.options, "OPTIONEN");
  EXPECT_EQ(d.newFilesCaption, "NEUE DATEIEN");
  EXPECT_EQ(d.homepageHint, "ULVO HOMEPAGE");
  EXPECT_EQ(d.newFilesHint, "Neue Ulvo Dateien von Ulvo Homepage laden");
  EXPECT_EQ(d.gridHint, S("PARAMETER AUSWÄHLEN"));
  EXPECT_EQ(d.memoHint, "TEXT EINGEBEN");
  EXPECT_EQ(d.valueHint, S("PARAMETER ÄNDERN"));
  EXPECT_EQ(d.commentHint, "KOMMENTAR EINGEBEN");
  EXPECT_EQ(d.controlHint, "AKTUELLE STEUERUNG");
  EXPECT_EQ(d.fileHint, "AKTUELLES FILE");
  // The five transfer hints have no design text at all.
  for (const QString* hint : {&d.writeAllHint, &d.writeOneHint, &d.readAllHint, &d.readOneHint,
                              &d.compareHint})
    EXPECT_TRUE(hint->isEmpty());
  EXPECT_EQ(d.controlGroup, "CONTROL");
  EXPECT_EQ(d.fileGroup, "FILE");
  EXPECT_EQ(d.memoGroup, "MEMO");

  const i18n::OptionsTexts o = i18n::DesignOptionsTexts();
  EXPECT_EQ(o.caption, "OPTIONEN");
  EXPECT_EQ(o.languageFrame, "SPRACHEINSTELLUNG");
  // Some design texts are control names rather than words; the expectations pin them as they are.
  EXPECT_EQ(o.portFrame, "RadioGroup2");
  const i18n::PrintTexts p = i18n::DesignPrintTexts();
  EXPECT_EQ(p.caption, "Form4");
  EXPECT_EQ(p.withMemo, "RadioButton1");
  EXPECT_EQ(p.withoutMemo, "RadioButton2");
  EXPECT_EQ(p.memoOnly, "RadioButton3");
  EXPECT_EQ(i18n::DesignPrintFrame(), "RadioGroup1");
  EXPECT_EQ(i18n::DesignTransferCaption(), S("DATENÜBERTRAGUNG"));
}

TEST(WindowRules, SpanishStartHeader) {
  // The Spanish header accents all four cells, including Mín/Máx, which stays unaccented in every
  // other language.
  EXPECT_EQ(i18n::GridHeader(5),
            (QStringList{S("  Parámetro"), "  Valor", S("  Función"), S("  Mín/Máx")}));
  EXPECT_EQ(i18n::GridHeader(3).first(), S("  Paramètre"));
}

TEST(WindowRules, EnglishReadAllHintChangesWithTheOptionsDialog) {
  // The English read-all hint is singular in the start form and plural in the options form, which
  // is the entry in kOptionsDiffs.
  EXPECT_EQ(i18n::MainTexts(2, false)->readAllHint, " ALL PARAMETER FROM CONTROL -> PC ");
  EXPECT_EQ(i18n::MainTexts(2, true)->readAllHint, " ALL PARAMETERS FROM CONTROL -> PC ");
}

TEST(FixedTexts, LanguageIndependent) {
  using namespace i18n::fixed;
  // These texts take no language argument and come out the same whatever language is set.
  EXPECT_EQ(MainWindowCaption(), "PARLIX PC Software");
  EXPECT_EQ(VersionLabel(), "Version XP 1.0");
  // The given path is spliced between the fixed German words exactly as passed.
  EXPECT_EQ(OverwriteQuestion("C:\\vivozazi\\a.txt"),
            S("Die DateiC:\\vivozazi\\a.txt existiert bereits. Überschreiben?"));
  EXPECT_EQ(PortButtonCaption(1), "COM1");
  EXPECT_EQ(PortButtonCaption(4), "COM4");
  // Port captions are expected for 1 and 4; numbers 0 and 5 give an empty caption.
  EXPECT_TRUE(PortButtonCaption(0).isEmpty());
  EXPECT_TRUE(PortButtonCaption(5).isEmpty());
}

}  // namespace
