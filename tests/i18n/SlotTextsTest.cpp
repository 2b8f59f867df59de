#include <gtest/gtest.h>

#include <vector>

#include "i18n/LanguageTables.h"
#include "i18n/TextSlots.h"

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Lengths of the runs of blanks in a text, in order (leading and trailing runs included).
std::vector<int> BlankRuns(const QString& text) {
  std::vector<int> runs;
  int run = 0;
  for (QChar c : text) {
    if (c == QLatin1Char(' ')) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

struct Expect {
  QString* slot;
  const char* name;
  QString text;
};

// What a start in a language puts into the 27 slots, written per language.
std::vector<Expect> StartSlots(int lang) {
  switch (lang) {
    case 1:
      return {
          {&TxtNoParamSelected, "NoParamSelected", S("KEIN PARAMETER AUSGEWÄHLT!")},
          {&TxtNoFileLoaded, "NoFileLoaded", S("KEINE DATEI GELADEN!")},
          {&TxtCannotOpenFile, "CannotOpenFile", S("FILE KANN NICHT GEÖFFNET WERDEN!")},
          {&TxtQuitQuestion, "QuitQuestion", S("PROGRAMM BEENDEN?") + Blanks(4) + S("DATEI GESPEICHERT?")},
          {&TxtValueOutOfLimits, "ValueOutOfLimits", S(" PARAMETERWERT UNZULÄSSIG")},
          {&TxtNoAnswer, "NoAnswer", S("STEUERUNG ANTWORTET NICHT")},
          {&TxtTransmissionError, "TransmissionError", S(" ÜBERTRAGUNGSFEHLER")},
          {&TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETER" + Blanks(5) + "FEHLER"},
          {&TxtParamNotPresent, "ParamNotPresent", S("PARAMETER NICHT VORHANDEN")},
          {&TxtParamUnknown, "ParamUnknown", S("PARAMETER UNBEKANNT")},
          {&TxtValueTooSmall, "ValueTooSmall", S("PARAMETERWERT ZU KLEIN")},
          {&TxtValueTooBig, "ValueTooBig", S("PARAMETERWERT ZU GROSS")},
          {&TxtValueInvalid, "ValueInvalid", S("PARAMETERWERT UNZULÄSSIG")},
          {&TxtProgrammingMode, "ProgrammingMode", S("STEUERUNG IST IM PROGRAMMIER MODUS!")},
          {&TxtFinishSeam, "FinishSeam", S("BITTE NAHT BEENDEN!")},
          {&TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETER" + Blanks(7) + "PC" + Blanks(11) + "STEUERUNG"},
          {&TxtParamList, "ParamList", S("PARAMETERLISTE")},
          {&TxtPage, "Page", S("SEITE")},
          {&TxtNum, "Num", S("NUM")},
          {&TxtValue, "Value", S("WERT")},
          {&TxtFunction, "Function", S("FUNKTION")},
          {&TxtMin, "Min", S("MIN")},
          {&TxtMax, "Max", S("MAX")},
          {&TxtDate, "Date", S("DATUM")},
          {&TxtControl, "Control", S("STEUERUNG")},
          {&TxtFile, "File", S("FILE")},
          {&TxtMemo, "Memo", S("MEMO")},
      };
    case 2:
      return {
          {&TxtNoParamSelected, "NoParamSelected", S("NO PARAMETER SELECTED!")},
          {&TxtNoFileLoaded, "NoFileLoaded", S("NO FILE LOADED!")},
          {&TxtCannotOpenFile, "CannotOpenFile", S("FILE CANNOT BE OPENED!")},
          {&TxtQuitQuestion, "QuitQuestion", S("QUIT PROGRAM?") + Blanks(4) + S("FILE STORED?")},
          {&TxtValueOutOfLimits, "ValueOutOfLimits", S(" PARAMETER VALUE INVALID")},
          {&TxtNoAnswer, "NoAnswer", S("CONTROL DOES NOT ANSWER")},
          {&TxtTransmissionError, "TransmissionError", S(" TRANSMISSION ERROR")},
          {&TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETER" + Blanks(5) + "ERROR"},
          {&TxtParamNotPresent, "ParamNotPresent", S("PARAMETER NON-EXISTENT")},
          {&TxtParamUnknown, "ParamUnknown", S("PARAMETER UNKNOWN")},
          {&TxtValueTooSmall, "ValueTooSmall", S("PARAMETER VALUE TOO LOW")},
          {&TxtValueTooBig, "ValueTooBig", S("PARAMETER VALUE TOO HIGH")},
          {&TxtValueInvalid, "ValueInvalid", S("PARAMETER VALUE INVALID")},
          {&TxtProgrammingMode, "ProgrammingMode", S("CONTROL IS IN PROGRAMMING MODE!")},
          {&TxtFinishSeam, "FinishSeam", S("PLEASE COMPLETE SEAM!")},
          {&TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETER" + Blanks(7) + "PC" + Blanks(11) + "CONTROL"},
          {&TxtParamList, "ParamList", S("LIST OF PARAMETERS")},
          {&TxtPage, "Page", S("PAGE")},
          {&TxtNum, "Num", S("NUM")},
          {&TxtValue, "Value", S("VALUE")},
          {&TxtFunction, "Function", S("FUNCTION")},
          {&TxtMin, "Min", S("MIN")},
          {&TxtMax, "Max", S("MAX")},
          {&TxtDate, "Date", S("DATE")},
          {&TxtControl, "Control", S("CONTROL")},
          {&TxtFile, "File", S("FILE")},
          {&TxtMemo, "Memo", S("MEMO")},
      };
    case 3:
      return {
          {&TxtNoParamSelected, "NoParamSelected", S("AUCUN PARAMÈTRE N'EST SÉLECTIONNÉ!")},
          {&TxtNoFileLoaded, "NoFileLoaded", S("AUCUN FICHIER N'EST CHARGÉ!")},
          {&TxtCannotOpenFile, "CannotOpenFile", S("OUVRIR FICHIER IMPOSSIBLE!")},
          {&TxtQuitQuestion, "QuitQuestion", S("TERMINER PROGRAMME?") + Blanks(4) + S("FICHIER MÉMORISÉ?")},
          {&TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALEUR DU PARAMÈTRE INADMISSIBLE")},
          {&TxtNoAnswer, "NoAnswer", S("CONTRÔLE NE RÉPOND PAS")},
          {&TxtTransmissionError, "TransmissionError", S(" ERREUR DE TRANSMISSION")},
          {&TxtErrorListHeading, "ErrorListHeading", Blanks(1) + S("PARAMÈTRE") + Blanks(5) + "ERREUR"},
          {&TxtParamNotPresent, "ParamNotPresent", S("PARAMÈTRE N'ÉXISTE PAS")},
          {&TxtParamUnknown, "ParamUnknown", S("PARAMÈTRE NON RÉPERTORIÉ")},
          {&TxtValueTooSmall, "ValueTooSmall", S("VALEUR DU PARAMÈTRE TROP BASSE")},
          {&TxtValueTooBig, "ValueTooBig", S("VALEUR DU PARAMÈTRE TROP ÉLEVÉE")},
          {&TxtValueInvalid, "ValueInvalid", S("VALEUR DU PARAMÈTRE INADMISSIBLE")},
          {&TxtProgrammingMode, "ProgrammingMode", S("CONTRÔLE EST EN MODE DE PROGRAMMATION!")},
          {&TxtFinishSeam, "FinishSeam", S("TERMINER LA COUTURE S.V.P.!")},
          {&TxtCompareHeading, "CompareHeading",
           Blanks(1) + S("PARAMÈTRE") + Blanks(7) + "PC (OP)" + Blanks(7) + S("CONTRÔLE") + Blanks(1)},
          {&TxtParamList, "ParamList", S("LISTE DES PARAMÈTRES")},
          {&TxtPage, "Page", S("PAGE")},
          {&TxtNum, "Num", S("NUM")},
          {&TxtValue, "Value", S("VALEUR")},
          {&TxtFunction, "Function", S("FONCTION")},
          {&TxtMin, "Min", S("MIN")},
          {&TxtMax, "Max", S("MAX")},
          {&TxtDate, "Date", S("DATE")},
          {&TxtControl, "Control", S("CONTRÔLE")},
          {&TxtFile, "File", S("FICHIER")},
          {&TxtMemo, "Memo", S("NOTE")},
      };
    case 4:
      return {
          {&TxtNoParamSelected, "NoParamSelected", S("NESSUN PARAMETRO SELEZIONATO!")},
          {&TxtNoFileLoaded, "NoFileLoaded", S("NESSUN FILE CARICATO!")},
          {&TxtCannotOpenFile, "CannotOpenFile", S(" IMPOSSIBILE APRIRE FILE!")},
          {&TxtQuitQuestion, "QuitQuestion", S("ABBANDONARE PROGRAMMA?") + Blanks(4) + S("FILE MEMORIZZATO?")},
          {&TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALORE DEL PARAMETRO NON VALIDO ")},
          {&TxtNoAnswer, "NoAnswer", S("PANNELLO DI COMANDO NON RISPONDE")},
          {&TxtTransmissionError, "TransmissionError", S(" ERRORE DI TRASMISSIONE DATI")},
          {&TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETRO" + Blanks(5) + "ERRORE"},
          {&TxtParamNotPresent, "ParamNotPresent", S("PARAMETRO NON ESISTE")},
          {&TxtParamUnknown, "ParamUnknown", S("PARAMETRO SCONOSCIUTO")},
          {&TxtValueTooSmall, "ValueTooSmall", S("VALORE DEL PARAMETRO TROPPO BASSO")},
          {&TxtValueTooBig, "ValueTooBig", S("VALORE DEL PARAMETRO TROPPO ALTO")},
          {&TxtValueInvalid, "ValueInvalid", S("VALORE DEL PARAMETRO NON VALIDO")},
          {&TxtProgrammingMode, "ProgrammingMode", S("PANNELLO DI COMANDO È NEL MODO DI PROGRAMMAZIONE!")},
          {&TxtFinishSeam, "FinishSeam", S("TERMINARE LA CUCITURA!")},
          {&TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETRO" + Blanks(7) + "PC" + Blanks(11) + "PANNELLO DI COMANDO" + Blanks(1)},
          {&TxtParamList, "ParamList", S("LISTA DEI PARAMETRI")},
          {&TxtPage, "Page", S("PAGINA")},
          {&TxtNum, "Num", S("NUM")},
          {&TxtValue, "Value", S("VALORE")},
          {&TxtFunction, "Function", S("FUNZIONE")},
          {&TxtMin, "Min", S("MIN")},
          {&TxtMax, "Max", S("MAX")},
          {&TxtDate, "Date", S("DATA")},
          {&TxtControl, "Control", S("PANNELLO DI COMANDO")},
          {&TxtFile, "File", S("FILE")},
          {&TxtMemo, "Memo", S("APPUNTO")},
      };
    case 5:
      return {
          {&TxtNoParamSelected, "NoParamSelected", S("¡NINGÚN PARÁMETRO SELECCIONADO!")},
          {&TxtNoFileLoaded, "NoFileLoaded", S("¡NINGÚN FICHERO CARGADO!")},
          {&TxtCannotOpenFile, "CannotOpenFile", S("¡ IMPOSIBLE ABRIR FICHERO!")},
          {&TxtQuitQuestion, "QuitQuestion", S("¿FINALIZAR PROGRAMA?") + Blanks(4) + S("¿FICHERO ALMACENADO?")},
          {&TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALOR DEL PARÁMETRO INVÁLIDO ")},
          {&TxtNoAnswer, "NoAnswer", S("CONTROL NO RESPONDE")},
          {&TxtTransmissionError, "TransmissionError", S(" ERROR DE TRANSFERENCIA")},
          {&TxtErrorListHeading, "ErrorListHeading", Blanks(1) + S("PARÁMETRO") + Blanks(5) + "ERROR"},
          {&TxtParamNotPresent, "ParamNotPresent", S("PARÁMETRO NO EXISTE")},
          {&TxtParamUnknown, "ParamUnknown", S("PARÁMETRO DESCONOCIDO")},
          {&TxtValueTooSmall, "ValueTooSmall", S("VALOR DEL PARÁMETRO DEMASIADO BAJO")},
          {&TxtValueTooBig, "ValueTooBig", S("VALOR DEL PARÁMETRO DEMASIADO ALTO")},
          {&TxtValueInvalid, "ValueInvalid", S("VALOR DEL PARÁMETRO INVÁLIDO")},
          {&TxtProgrammingMode, "ProgrammingMode", S("¡CONTROL ESTÁ EN EL MODO DE PROGRAMACIÓN!")},
          {&TxtFinishSeam, "FinishSeam", S("¡POR FAVOR, FINALIZAR LA COSTURA!")},
          {&TxtCompareHeading, "CompareHeading",
           Blanks(1) + S("PARÁMETRO") + Blanks(3) + "ORDENADOR" + Blanks(1) + "CONTROL"},
          {&TxtParamList, "ParamList", S("LISTA DE PARÁMETROS")},
          {&TxtPage, "Page", S("PÁGINA")},
          {&TxtNum, "Num", S("NÚM")},
          {&TxtValue, "Value", S("VALOR")},
          {&TxtFunction, "Function", S("FUNCIÓN")},
          {&TxtMin, "Min", S("MÍN")},
          {&TxtMax, "Max", S("MÁX")},
          {&TxtDate, "Date", S("FECHA")},
          {&TxtControl, "Control", S("CONTROL")},
          {&TxtFile, "File", S("FICHERO")},
          {&TxtMemo, "Memo", S("APUNTE")},
      };
  }
  return {};
}

// The options dialog's forms of the slots that have a second one.
struct OptionsForms {
  QString transmissionError, errorListHeading, valueOutOfLimits;
};
OptionsForms OptionsFormsOf(int lang) {
  const QString wide = Blanks(34);
  switch (lang) {
    case 1: return {S("ÜBERTRAGUNGSFEHLER"), "PARAMETER" + wide + "FEHLER", S(" PARAMETERWERT UNZULÄSSIG")};
    case 2: return {"TRANSMISSION ERROR", "PARAMETER" + wide + "ERROR", " PARAMETER VALUE INVALID"};
    // The French heading ends in the German word.
    case 3: return {"ERREUR DE TRANSMISSION", S("PARAMÈTRE") + wide + "FEHLER", S(" VALEUR DU PARAMÈTRE INADMISSIBLE")};
    case 4: return {"ERRORE DI TRASMISSIONE DATI", "PARAMETRO" + wide + "ERRORE", " VALORE DEL PARAMETRO NON VALIDO"};
    case 5: return {"ERROR DE TRANSFERENCIA", S("PARÁMETRO") + wide + "ERROR", S(" VALOR DEL PARÁMETRO INVÁLIDO ")};
  }
  return {};
}

// The slots a language choice in the options dialog leaves alone.
bool OptionsLeavesAlone(const QString* slot) {
  for (const QString* s : {&TxtCannotOpenFile, &TxtPage, &TxtNum, &TxtValue, &TxtFunction, &TxtMin,
                           &TxtMax, &TxtDate, &TxtControl, &TxtFile, &TxtMemo})
    if (s == slot) return true;
  return false;
}

std::vector<QString*> AllSlots() {
  return {&TxtNoParamSelected, &TxtNoFileLoaded, &TxtCannotOpenFile, &TxtQuitQuestion,
          &TxtValueOutOfLimits, &TxtNoAnswer, &TxtTransmissionError, &TxtErrorListHeading,
          &TxtParamNotPresent, &TxtParamUnknown, &TxtValueTooSmall, &TxtValueTooBig,
          &TxtValueInvalid, &TxtProgrammingMode, &TxtFinishSeam, &TxtCompareHeading,
          &TxtParamList, &TxtPage, &TxtNum, &TxtValue, &TxtFunction, &TxtMin, &TxtMax,
          &TxtDate, &TxtControl, &TxtFile, &TxtMemo, &TxtTransferDone, &TxtIdentical,
          &TxtNotIdentical};
}

class Slots : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { i18n::ClearTextSlots(); }
  void TearDown() override { i18n::ClearTextSlots(); }
};

TEST_P(Slots, StartFillsTheTwentySevenSlots) {
  const int lang = GetParam();
  const auto expected = StartSlots(lang);
  ASSERT_EQ(expected.size(), 27u);
  i18n::AssignStartSlots(lang);
  for (const Expect& e : expected) EXPECT_EQ(*e.slot, e.text) << "lang " << lang << " " << e.name;
  EXPECT_TRUE(TxtTransferDone.isEmpty());
  EXPECT_TRUE(TxtIdentical.isEmpty());
  EXPECT_TRUE(TxtNotIdentical.isEmpty());
}

// Started in German, then language lang chosen in the options dialog: sixteen slots
// speak lang in their options forms, the other eleven keep German.
TEST_P(Slots, OptionsChoiceSetsSixteenSlots) {
  const int lang = GetParam();
  i18n::AssignStartSlots(1);
  const auto german = StartSlots(1);
  i18n::AssignOptionsSlots(lang);
  const OptionsForms forms = OptionsFormsOf(lang);
  int changed = 0;
  for (const Expect& e : StartSlots(lang)) {
    QString want = e.text;
    if (OptionsLeavesAlone(e.slot)) {
      for (const Expect& g : german)
        if (g.slot == e.slot) want = g.text;
    } else {
      ++changed;
      if (e.slot == &TxtTransmissionError) want = forms.transmissionError;
      if (e.slot == &TxtErrorListHeading) want = forms.errorListHeading;
      if (e.slot == &TxtValueOutOfLimits) want = forms.valueOutOfLimits;
    }
    EXPECT_EQ(*e.slot, want) << "lang " << lang << " " << e.name;
  }
  EXPECT_EQ(changed, 16);
  EXPECT_TRUE(TxtTransferDone.isEmpty());
}

TEST_P(Slots, OptionsChoiceOnEmptySlotsTouchesOnlyItsSixteen) {
  const int lang = GetParam();
  i18n::AssignOptionsSlots(lang);
  int filled = 0;
  for (const QString* slot : AllSlots()) filled += slot->isEmpty() ? 0 : 1;
  EXPECT_EQ(filled, 16);
  EXPECT_TRUE(TxtCannotOpenFile.isEmpty());
  EXPECT_TRUE(TxtPage.isEmpty());
  EXPECT_TRUE(TxtMemo.isEmpty());
}

// What the options dialog adds to its sixteen: the eleven it would leave in the start
// language, in their one form; nothing else changes.
TEST_P(Slots, FileMessageAndPrintWordsFollowAChoiceToo) {
  const int lang = GetParam();
  i18n::AssignStartSlots(1);
  const auto german = StartSlots(1);
  i18n::AssignFileAndPrintWordSlots(lang);
  const auto wanted = StartSlots(lang);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const bool follows = OptionsLeavesAlone(wanted[i].slot) || wanted[i].slot == &TxtParamList;
    EXPECT_EQ(*wanted[i].slot, follows ? wanted[i].text : german[i].text)
        << "lang " << lang << " " << wanted[i].name;
  }
  EXPECT_TRUE(TxtTransferDone.isEmpty());
}

TEST_P(Slots, TransferStatusTexts) {
  const int lang = GetParam();
  struct Status {
    const char* caption; const char* done; const char* same; const char* differ; const char* stopped;
  };
  const Status expected[] = {
      {"DATENÜBERTRAGUNG", " DATENÜBERTRAGUNG BEENDET", " PC + STEUERUNG SIND IDENTISCH!",
       " PC + STEUERUNG NICHT IDENTISCH!", " DATENÜBERTRAGUNG ABGEBROCHEN"},
      {"DATA TRANSMISSION", " DATA TRANSMISSION COMPLETED", " PC + CONTROL ARE IDENTICAL!",
       " PC + CONTROL ARE NOT IDENTICAL!", " DATA TRANSMISSION STOPPED"},
      {"TRANSMISSION DE DONNÉES", " TRANSMISSION DE DONNÉES TERMINÉE",
       " PC (OP) + CONTRÔLE SONT IDENTIQUES!", " PC (OP) + CONTRÔLE NE SONT PAS IDENTIQUES!",
       " TRANSMISSION DE DONNÉES INTERROMPUE"},
      {"TRASMISSIONE DATI", " TRASMISSIONE DATI TERMINATA",
       " PC + PANNELLO DI COMANDO SONO IDENTICI!", " PC + PANNELLO DI COMANDO NON SONO IDENTICI!",
       " TRASMISSIONE DATI INTERROTTA"},
      // Spanish without the leading blank, and spelled so.
      {"TRANSFERENCIA DE DATOS", "TRANSFERENCIA DE DATOS FINILIZADA",
       "¡COMPUTADORA + CONTROL SON IDENTICOS!", "¡COMPUTADORA + CONTROL NO SON IDENTICOS!",
       "TRANSFERENCIA DE DATOS INTERRUMPIDA"},
  };
  const Status& e = expected[lang - 1];
  i18n::AssignTransferSlots(lang);
  EXPECT_EQ(i18n::TransferCaption(lang), S(e.caption));
  EXPECT_EQ(TxtTransferDone, S(e.done));
  EXPECT_EQ(TxtIdentical, S(e.same));
  EXPECT_EQ(TxtNotIdentical, S(e.differ));
  // The window's own text for a command cut short; no slot.
  EXPECT_EQ(i18n::TransferStoppedText(lang), S(e.stopped));
  int filled = 0;
  for (const QString* slot : AllSlots()) filled += slot->isEmpty() ? 0 : 1;
  EXPECT_EQ(filled, 3);
}

// The line under a stop: written, read, compared, of many and of one.
TEST_P(Slots, TransferCountTexts) {
  const int lang = GetParam();
  const char* const expected[5][4] = {
      {"34 VON 113 PARAMETERN GESCHRIEBEN", "34 VON 113 PARAMETERN GELESEN", "34 VON 113 PARAMETERN VERGLICHEN",
       "0 VON 1 PARAMETER GESCHRIEBEN"},
      {"34 OF 113 PARAMETERS WRITTEN", "34 OF 113 PARAMETERS READ", "34 OF 113 PARAMETERS COMPARED",
       "0 OF 1 PARAMETER WRITTEN"},
      {"34 SUR 113 PARAMÈTRES ÉCRITS", "34 SUR 113 PARAMÈTRES LUS", "34 SUR 113 PARAMÈTRES COMPARÉS",
       "0 SUR 1 PARAMÈTRE ÉCRIT"},
      {"34 DI 113 PARAMETRI SCRITTI", "34 DI 113 PARAMETRI LETTI", "34 DI 113 PARAMETRI CONFRONTATI",
       "0 DI 1 PARAMETRO SCRITTO"},
      {"34 DE 113 PARÁMETROS ESCRITOS", "34 DE 113 PARÁMETROS LEÍDOS", "34 DE 113 PARÁMETROS COMPARADOS",
       "0 DE 1 PARÁMETRO ESCRITO"},
  };
  const auto* e = expected[lang - 1];
  using i18n::CountWord;
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Written, 34, 113), S(e[0]));
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Read, 34, 113), S(e[1]));
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Compared, 34, 113), S(e[2]));
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Written, 0, 1), S(e[3]));
}

// The runs of blanks counted one by one, in every language.
TEST_P(Slots, CountedRunsOfBlanks) {
  const int lang = GetParam();
  i18n::AssignStartSlots(lang);
  EXPECT_EQ(TxtQuitQuestion.count(Blanks(4)), 1);
  EXPECT_EQ(TxtQuitQuestion.count(Blanks(5)), 0);
  EXPECT_FALSE(TxtQuitQuestion.startsWith(' '));
  EXPECT_EQ(BlankRuns(TxtErrorListHeading), (std::vector<int>{1, 5}));
  const std::vector<int> compareRuns[] = {
      {1, 7, 11}, {1, 7, 11}, {1, 7, 1, 7, 1}, {1, 7, 11, 1, 1, 1}, {1, 3, 1}};
  EXPECT_EQ(BlankRuns(TxtCompareHeading), compareRuns[lang - 1]);

  i18n::AssignOptionsSlots(lang);
  EXPECT_EQ(BlankRuns(TxtErrorListHeading), (std::vector<int>{34}));
  EXPECT_EQ(TxtErrorListHeading.size(), 9 + 34 + TxtErrorListHeading.section(' ', -1).size());
  EXPECT_FALSE(TxtTransmissionError.startsWith(' '));
  EXPECT_EQ(TxtQuitQuestion.count(Blanks(4)), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, Slots, ::testing::Values(1, 2, 3, 4, 5));

TEST(SlotRules, NothingOutsideOneToFive) {
  for (int lang : {0, 6, -1, 100}) {
    for (QString* slot : AllSlots()) *slot = QStringLiteral("untouched");
    i18n::AssignStartSlots(lang);
    i18n::AssignOptionsSlots(lang);
    i18n::AssignTransferSlots(lang);
    i18n::AssignFileAndPrintWordSlots(lang);
    for (const QString* slot : AllSlots()) EXPECT_EQ(*slot, "untouched") << lang;
  }
  i18n::ClearTextSlots();
  for (const QString* slot : AllSlots()) EXPECT_TRUE(slot->isEmpty());
}

TEST(SlotRules, FrenchChosenInOptionsKeepsTheGermanLastWord) {
  i18n::ClearTextSlots();
  i18n::AssignStartSlots(3);
  EXPECT_EQ(TxtErrorListHeading, S(" PARAMÈTRE     ERREUR"));
  i18n::AssignOptionsSlots(3);
  EXPECT_EQ(TxtErrorListHeading, S("PARAMÈTRE") + Blanks(34) + "FEHLER");
  i18n::ClearTextSlots();
}

// German start, then the options dialog opened without a choice: its handler re-applies
// German in the options forms.
TEST(SlotRules, GermanOptionsForms) {
  i18n::ClearTextSlots();
  i18n::AssignStartSlots(1);
  EXPECT_EQ(TxtErrorListHeading, " PARAMETER     FEHLER");
  i18n::AssignOptionsSlots(1);
  EXPECT_EQ(TxtErrorListHeading, "PARAMETER                                  FEHLER");
  EXPECT_EQ(TxtTransmissionError, S("ÜBERTRAGUNGSFEHLER"));
  i18n::ClearTextSlots();
}

TEST(SlotRules, ItalianOutOfLimitsLosesItsTrailingBlank) {
  i18n::ClearTextSlots();
  i18n::AssignStartSlots(4);
  EXPECT_TRUE(TxtValueOutOfLimits.endsWith(' '));
  i18n::AssignOptionsSlots(4);
  EXPECT_EQ(TxtValueOutOfLimits, " VALORE DEL PARAMETRO NON VALIDO");
  i18n::AssignOptionsSlots(5);
  EXPECT_EQ(TxtValueOutOfLimits, S(" VALOR DEL PARÁMETRO INVÁLIDO "));
  i18n::ClearTextSlots();
}

// A choice while the transfer window is open leaves its status slots as they were.
TEST(SlotRules, OptionsChoiceLeavesTransferSlots) {
  i18n::ClearTextSlots();
  i18n::AssignStartSlots(1);
  i18n::AssignTransferSlots(1);
  i18n::AssignOptionsSlots(2);
  EXPECT_EQ(TxtTransferDone, S(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(TxtNoAnswer, "CONTROL DOES NOT ANSWER");
  i18n::ClearTextSlots();
}

}  // namespace
