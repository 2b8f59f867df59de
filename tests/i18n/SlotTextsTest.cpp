/*
 * Tests the i18n functions that fill the QString slots of a Texts object for language numbers 1 to
 * 5. Expected texts are kept as tables of member pointers with their texts, so each test loops
 * over the slots and compares t.*slot with the expected value. The calls under test are
 * AssignStartSlots, AssignOptionsSlots, AssignFileAndPrintWordSlots and AssignTransferSlots. Each
 * call overwrites only its own set of slots, so the order of calls decides which language a slot
 * ends up in. The parameterised Slots tests run once per language on a fresh Texts, and the
 * SlotRules tests cover numbers outside 1 to 5 and single cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"

namespace {

using i18n::Texts;

// S decodes UTF-8 literals so that accented expectations compare equal to QString results; Blanks
// builds a run of exactly n spaces so that spacing in the expectations is counted and not typed by
// eye.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Lengths of the runs of blanks in a text, in order (leading and trailing runs included).
std::vector<int> BlankRuns(const QString& text) {
  // For example, " AB  C " gives {1, 2, 1}, and an empty or blank-free text gives an empty vector.
  std::vector<int> runs;
  int run = 0;
  // A run is recorded only when a non-blank character ends it, so consecutive blanks add up to one
  // entry.
  for (QChar c : text) {
    if (c == QLatin1Char(' ')) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  // Flushes a trailing run, which the loop never closes because no non-blank character follows it.
  if (run > 0) runs.push_back(run);
  return runs;
}

// One expected slot: the member pointer used to read t.*slot, a name printed on failure, and the
// wanted text.
struct Expect {
  QString Texts::*slot;
  const char* name;
  QString text;
};

// What a start in a language puts into the 27 slots, written per language.
std::vector<Expect> StartSlots(int lang) {
  // Any number other than 1 to 5 falls through to the empty vector, which the size assertion in
  // StartFillsTheTwentySevenSlots would reject.
  switch (lang) {
    // Every case lists the same 27 slots in the same order;
    // FileMessageAndPrintWordsFollowAChoiceToo depends on this because it pairs wanted[i] with
    // german[i] by index.
    case 1:
      return {
          {&Texts::TxtNoParamSelected, "NoParamSelected", S("KEIN PARAMETER AUSGEWÄHLT!")},
          {&Texts::TxtNoFileLoaded, "NoFileLoaded", S("KEINE DATEI GELADEN!")},
          {&Texts::TxtCannotOpenFile, "CannotOpenFile", S("FILE KANN NICHT GEÖFFNET WERDEN!")},
          {&Texts::TxtQuitQuestion, "QuitQuestion", S("PROGRAMM BEENDEN?") + Blanks(4) + S("DATEI GESPEICHERT?")},
          {&Texts::TxtValueOutOfLimits, "ValueOutOfLimits", S(" PARAMETERWERT UNZULÄSSIG")},
          {&Texts::TxtNoAnswer, "NoAnswer", S("STEUERUNG ANTWORTET NICHT")},
          {&Texts::TxtTransmissionError, "TransmissionError", S(" ÜBERTRAGUNGSFEHLER")},
          {&Texts::TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETER" + Blanks(5) + "FEHLER"},
          {&Texts::TxtParamNotPresent, "ParamNotPresent", S("PARAMETER NICHT VORHANDEN")},
          {&Texts::TxtParamUnknown, "ParamUnknown", S("PARAMETER UNBEKANNT")},
          {&Texts::TxtValueTooSmall, "ValueTooSmall", S("PARAMETERWERT ZU KLEIN")},
          {&Texts::TxtValueTooBig, "ValueTooBig", S("PARAMETERWERT ZU GROSS")},
          {&Texts::TxtValueInvalid, "ValueInvalid", S("PARAMETERWERT UNZULÄSSIG")},
          {&Texts::TxtProgrammingMode, "ProgrammingMode", S("STEUERUNG IST IM PROGRAMMIER MODUS!")},
          {&Texts::TxtFinishSeam, "FinishSeam", S("BITTE NAHT BEENDEN!")},
          {&Texts::TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETER" + Blanks(7) + "PC" + Blanks(11) + "STEUERUNG"},
          {&Texts::TxtParamList, "ParamList", S("PARAMETERLISTE")},
          {&Texts::TxtPage, "Page", S("SEITE")},
          {&Texts::TxtNum, "Num", S("NUM")},
          {&Texts::TxtValue, "Value", S("WERT")},
          {&Texts::TxtFunction, "Function", S("FUNKTION")},
          {&Texts::TxtMin, "Min", S("MIN")},
          {&Texts::TxtMax, "Max", S("MAX")},
          {&Texts::TxtDate, "Date", S("DATUM")},
          {&Texts::TxtControl, "Control", S("STEUERUNG")},
          {&Texts::TxtFile, "File", S("FILE")},
          {&Texts::TxtMemo, "Memo", S("MEMO")},
      };
    case 2:
      return {
          {&Texts::TxtNoParamSelected, "NoParamSelected", S("NO PARAMETER SELECTED!")},
          {&Texts::TxtNoFileLoaded, "NoFileLoaded", S("NO FILE LOADED!")},
          {&Texts::TxtCannotOpenFile, "CannotOpenFile", S("FILE CANNOT BE OPENED!")},
          {&Texts::TxtQuitQuestion, "QuitQuestion", S("QUIT PROGRAM?") + Blanks(4) + S("FILE STORED?")},
          {&Texts::TxtValueOutOfLimits, "ValueOutOfLimits", S(" PARAMETER VALUE INVALID")},
          {&Texts::TxtNoAnswer, "NoAnswer", S("CONTROL DOES NOT ANSWER")},
          {&Texts::TxtTransmissionError, "TransmissionError", S(" TRANSMISSION ERROR")},
          {&Texts::TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETER" + Blanks(5) + "ERROR"},
          {&Texts::TxtParamNotPresent, "ParamNotPresent", S("PARAMETER NON-EXISTENT")},
          {&Texts::TxtParamUnknown, "ParamUnknown", S("PARAMETER UNKNOWN")},
          {&Texts::TxtValueTooSmall, "ValueTooSmall", S("PARAMETER VALUE TOO LOW")},
          {&Texts::TxtValueTooBig, "ValueTooBig", S("PARAMETER VALUE TOO HIGH")},
          {&Texts::TxtValueInvalid, "ValueInvalid", S("PARAMETER VALUE INVALID")},
          {&Texts::TxtProgrammingMode, "ProgrammingMode", S("CONTROL IS IN PROGRAMMING MODE!")},
          {&Texts::TxtFinishSeam, "FinishSeam", S("PLEASE COMPLETE SEAM!")},
          {&Texts::TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETER" + Blanks(7) + "PC" + Blanks(11) + "CONTROL"},
          {&Texts::TxtParamList, "ParamList", S("LIST OF PARAMETERS")},
          {&Texts::TxtPage, "Page", S("PAGE")},
          {&Texts::TxtNum, "Num", S("NUM")},
          {&Texts::TxtValue, "Value", S("VALUE")},
          {&Texts::TxtFunction, "Function", S("FUNCTION")},
          {&Texts::TxtMin, "Min", S("MIN")},
          {&Texts::TxtMax, "Max", S("MAX")},
          {&Texts::TxtDate, "Date", S("DATE")},
          {&Texts::TxtControl, "Control", S("CONTROL")},
          {&Texts::TxtFile, "File", S("FILE")},
          {&Texts::TxtMemo, "Memo", S("MEMO")},
      };
    // The French CompareHeading contains "PC (OP)" with an inner blank and ends in one blank, so
    // its runs are {1, 7, 1, 7, 1} rather than {1, 7, 11}.
    case 3:
      return {
          {&Texts::TxtNoParamSelected, "NoParamSelected", S("AUCUN PARAMÈTRE N'EST SÉLECTIONNÉ!")},
          {&Texts::TxtNoFileLoaded, "NoFileLoaded", S("AUCUN FICHIER N'EST CHARGÉ!")},
          {&Texts::TxtCannotOpenFile, "CannotOpenFile", S("OUVRIR FICHIER IMPOSSIBLE!")},
          {&Texts::TxtQuitQuestion, "QuitQuestion", S("TERMINER PROGRAMME?") + Blanks(4) + S("FICHIER MÉMORISÉ?")},
          {&Texts::TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALEUR DU PARAMÈTRE INADMISSIBLE")},
          {&Texts::TxtNoAnswer, "NoAnswer", S("CONTRÔLE NE RÉPOND PAS")},
          {&Texts::TxtTransmissionError, "TransmissionError", S(" ERREUR DE TRANSMISSION")},
          {&Texts::TxtErrorListHeading, "ErrorListHeading", Blanks(1) + S("PARAMÈTRE") + Blanks(5) + "ERREUR"},
          {&Texts::TxtParamNotPresent, "ParamNotPresent", S("PARAMÈTRE N'ÉXISTE PAS")},
          {&Texts::TxtParamUnknown, "ParamUnknown", S("PARAMÈTRE NON RÉPERTORIÉ")},
          {&Texts::TxtValueTooSmall, "ValueTooSmall", S("VALEUR DU PARAMÈTRE TROP BASSE")},
          {&Texts::TxtValueTooBig, "ValueTooBig", S("VALEUR DU PARAMÈTRE TROP ÉLEVÉE")},
          {&Texts::TxtValueInvalid, "ValueInvalid", S("VALEUR DU PARAMÈTRE INADMISSIBLE")},
          {&Texts::TxtProgrammingMode, "ProgrammingMode", S("CONTRÔLE EST EN MODE DE PROGRAMMATION!")},
          {&Texts::TxtFinishSeam, "FinishSeam", S("TERMINER LA COUTURE S.V.P.!")},
          {&Texts::TxtCompareHeading, "CompareHeading",
           Blanks(1) + S("PARAMÈTRE") + Blanks(7) + "PC (OP)" + Blanks(7) + S("CONTRÔLE") + Blanks(1)},
          {&Texts::TxtParamList, "ParamList", S("LISTE DES PARAMÈTRES")},
          {&Texts::TxtPage, "Page", S("PAGE")},
          {&Texts::TxtNum, "Num", S("NUM")},
          {&Texts::TxtValue, "Value", S("VALEUR")},
          {&Texts::TxtFunction, "Function", S("FONCTION")},
          {&Texts::TxtMin, "Min", S("MIN")},
          {&Texts::TxtMax, "Max", S("MAX")},
          {&Texts::TxtDate, "Date", S("DATE")},
          {&Texts::TxtControl, "Control", S("CONTRÔLE")},
          {&Texts::TxtFile, "File", S("FICHIER")},
          {&Texts::TxtMemo, "Memo", S("NOTE")},
      };
    // The Italian CompareHeading ends in a three-word name plus a trailing blank, which adds two
    // inner runs and a final run of 1, giving {1, 7, 11, 1, 1, 1}.
    case 4:
      return {
          {&Texts::TxtNoParamSelected, "NoParamSelected", S("NESSUN PARAMETRO SELEZIONATO!")},
          {&Texts::TxtNoFileLoaded, "NoFileLoaded", S("NESSUN FILE CARICATO!")},
          {&Texts::TxtCannotOpenFile, "CannotOpenFile", S(" IMPOSSIBILE APRIRE FILE!")},
          {&Texts::TxtQuitQuestion, "QuitQuestion", S("ABBANDONARE PROGRAMMA?") + Blanks(4) + S("FILE MEMORIZZATO?")},
          {&Texts::TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALORE DEL PARAMETRO NON VALIDO ")},
          {&Texts::TxtNoAnswer, "NoAnswer", S("PANNELLO DI COMANDO NON RISPONDE")},
          {&Texts::TxtTransmissionError, "TransmissionError", S(" ERRORE DI TRASMISSIONE DATI")},
          {&Texts::TxtErrorListHeading, "ErrorListHeading", Blanks(1) + "PARAMETRO" + Blanks(5) + "ERRORE"},
          {&Texts::TxtParamNotPresent, "ParamNotPresent", S("PARAMETRO NON ESISTE")},
          {&Texts::TxtParamUnknown, "ParamUnknown", S("PARAMETRO SCONOSCIUTO")},
          {&Texts::TxtValueTooSmall, "ValueTooSmall", S("VALORE DEL PARAMETRO TROPPO BASSO")},
          {&Texts::TxtValueTooBig, "ValueTooBig", S("VALORE DEL PARAMETRO TROPPO ALTO")},
          {&Texts::TxtValueInvalid, "ValueInvalid", S("VALORE DEL PARAMETRO NON VALIDO")},
          {&Texts::TxtProgrammingMode, "ProgrammingMode", S("PANNELLO DI COMANDO È NEL MODO DI PROGRAMMAZIONE!")},
          {&Texts::TxtFinishSeam, "FinishSeam", S("TERMINARE LA CUCITURA!")},
          {&Texts::TxtCompareHeading, "CompareHeading",
           Blanks(1) + "PARAMETRO" + Blanks(7) + "PC" + Blanks(11) + "PANNELLO DI COMANDO" + Blanks(1)},
          {&Texts::TxtParamList, "ParamList", S("LISTA DEI PARAMETRI")},
          {&Texts::TxtPage, "Page", S("PAGINA")},
          {&Texts::TxtNum, "Num", S("NUM")},
          {&Texts::TxtValue, "Value", S("VALORE")},
          {&Texts::TxtFunction, "Function", S("FUNZIONE")},
          {&Texts::TxtMin, "Min", S("MIN")},
          {&Texts::TxtMax, "Max", S("MAX")},
          {&Texts::TxtDate, "Date", S("DATA")},
          {&Texts::TxtControl, "Control", S("PANNELLO DI COMANDO")},
          {&Texts::TxtFile, "File", S("FILE")},
          {&Texts::TxtMemo, "Memo", S("APPUNTO")},
      };
    // The Spanish CompareHeading uses gaps of 3 and 1, so its runs are {1, 3, 1}.
    case 5:
      return {
          {&Texts::TxtNoParamSelected, "NoParamSelected", S("¡NINGÚN PARÁMETRO SELECCIONADO!")},
          {&Texts::TxtNoFileLoaded, "NoFileLoaded", S("¡NINGÚN FICHERO CARGADO!")},
          {&Texts::TxtCannotOpenFile, "CannotOpenFile", S("¡ IMPOSIBLE ABRIR FICHERO!")},
          {&Texts::TxtQuitQuestion, "QuitQuestion", S("¿FINALIZAR PROGRAMA?") + Blanks(4) + S("¿FICHERO ALMACENADO?")},
          {&Texts::TxtValueOutOfLimits, "ValueOutOfLimits", S(" VALOR DEL PARÁMETRO INVÁLIDO ")},
          {&Texts::TxtNoAnswer, "NoAnswer", S("CONTROL NO RESPONDE")},
          {&Texts::TxtTransmissionError, "TransmissionError", S(" ERROR DE TRANSFERENCIA")},
          {&Texts::TxtErrorListHeading, "ErrorListHeading", Blanks(1) + S("PARÁMETRO") + Blanks(5) + "ERROR"},
          {&Texts::TxtParamNotPresent, "ParamNotPresent", S("PARÁMETRO NO EXISTE")},
          {&Texts::TxtParamUnknown, "ParamUnknown", S("PARÁMETRO DESCONOCIDO")},
          {&Texts::TxtValueTooSmall, "ValueTooSmall", S("VALOR DEL PARÁMETRO DEMASIADO BAJO")},
          {&Texts::TxtValueTooBig, "ValueTooBig", S("VALOR DEL PARÁMETRO DEMASIADO ALTO")},
          {&Texts::TxtValueInvalid, "ValueInvalid", S("VALOR DEL PARÁMETRO INVÁLIDO")},
          {&Texts::TxtProgrammingMode, "ProgrammingMode", S("¡CONTROL ESTÁ EN EL MODO DE PROGRAMACIÓN!")},
          {&Texts::TxtFinishSeam, "FinishSeam", S("¡POR FAVOR, FINALIZAR LA COSTURA!")},
          {&Texts::TxtCompareHeading, "CompareHeading",
           Blanks(1) + S("PARÁMETRO") + Blanks(3) + "ORDENADOR" + Blanks(1) + "CONTROL"},
          {&Texts::TxtParamList, "ParamList", S("LISTA DE PARÁMETROS")},
          {&Texts::TxtPage, "Page", S("PÁGINA")},
          {&Texts::TxtNum, "Num", S("NÚM")},
          {&Texts::TxtValue, "Value", S("VALOR")},
          {&Texts::TxtFunction, "Function", S("FUNCIÓN")},
          {&Texts::TxtMin, "Min", S("MÍN")},
          {&Texts::TxtMax, "Max", S("MÁX")},
          {&Texts::TxtDate, "Date", S("FECHA")},
          {&Texts::TxtControl, "Control", S("CONTROL")},
          {&Texts::TxtFile, "File", S("FICHERO")},
          {&Texts::TxtMemo, "Memo", S("APUNTE")},
      };
  }
  // An empty table means the language has no start texts.
  return {};
}

// The options dialog's forms of the slots that have a second one.
struct OptionsForms {
  // These are the only three slots whose options-dialog text differs from the start text; the
  // other changed slots take their start text unchanged.
  QString transmissionError, errorListHeading, valueOutOfLimits;
};
OptionsForms OptionsFormsOf(int lang) {
  // The options form puts 34 blanks between the two heading words and has no leading blank,
  // whereas the start form is 1 blank, the word, 5 blanks, then the word.
  const QString wide = Blanks(34);
  switch (lang) {
    // The transmission error here drops the start form's leading blank, while the out-of-limits
    // text keeps its own.
    case 1: return {S("ÜBERTRAGUNGSFEHLER"), "PARAMETER" + wide + "FEHLER", S(" PARAMETERWERT UNZULÄSSIG")};
    case 2: return {"TRANSMISSION ERROR", "PARAMETER" + wide + "ERROR", " PARAMETER VALUE INVALID"};
    // The French heading ends in the German word.
    case 3: return {"ERREUR DE TRANSMISSION", S("PARAMÈTRE") + wide + "FEHLER", S(" VALEUR DU PARAMÈTRE INADMISSIBLE")};
    // The Italian out-of-limits text has no trailing blank here, although its start form ends in
    // one.
    case 4: return {"ERRORE DI TRASMISSIONE DATI", "PARAMETRO" + wide + "ERRORE", " VALORE DEL PARAMETRO NON VALIDO"};
    case 5: return {"ERROR DE TRANSFERENCIA", S("PARÁMETRO") + wide + "ERROR", S(" VALOR DEL PARÁMETRO INVÁLIDO ")};
  }
  // Languages outside 1 to 5 get three empty strings.
  return {};
}

// The slots a language choice in the options dialog leaves alone.
bool OptionsLeavesAlone(QString Texts::*slot) {
  // Eleven slots are listed here; the other sixteen of the 27 start slots are the ones an options
  // choice rewrites, which is why tests expect 27 - 11 = 16 changes.
  for (QString Texts::*s : {&Texts::TxtCannotOpenFile, &Texts::TxtPage, &Texts::TxtNum, &Texts::TxtValue, &Texts::TxtFunction, &Texts::TxtMin,
                           &Texts::TxtMax, &Texts::TxtDate, &Texts::TxtControl, &Texts::TxtFile, &Texts::TxtMemo})
    if (s == slot) return true;
  return false;
}

// The 27 start slots plus the three transfer-status slots, 30 in all, used to count how many slots
// a call filled.
std::vector<QString Texts::*> AllSlots() {
  return {&Texts::TxtNoParamSelected, &Texts::TxtNoFileLoaded, &Texts::TxtCannotOpenFile, &Texts::TxtQuitQuestion,
          &Texts::TxtValueOutOfLimits, &Texts::TxtNoAnswer, &Texts::TxtTransmissionError, &Texts::TxtErrorListHeading,
          &Texts::TxtParamNotPresent, &Texts::TxtParamUnknown, &Texts::TxtValueTooSmall, &Texts::TxtValueTooBig,
          &Texts::TxtValueInvalid, &Texts::TxtProgrammingMode, &Texts::TxtFinishSeam, &Texts::TxtCompareHeading,
          &Texts::TxtParamList, &Texts::TxtPage, &Texts::TxtNum, &Texts::TxtValue, &Texts::TxtFunction, &Texts::TxtMin, &Texts::TxtMax,
          &Texts::TxtDate, &Texts::TxtControl, &Texts::TxtFile, &Texts::TxtMemo, &Texts::TxtTransferDone, &Texts::TxtIdentical,
          &Texts::TxtNotIdentical};
}

// gtest builds a new fixture for each test and each parameter, so t always starts as a
// default-constructed Texts.
class Slots : public ::testing::TestWithParam<int> {
 protected:
  Texts t;
};

TEST_P(Slots, StartFillsTheTwentySevenSlots) {
  const int lang = GetParam();
  const auto expected = StartSlots(lang);
  // Stops the test when a language table is incomplete, so the loop below cannot pass while
  // silently checking fewer slots.
  ASSERT_EQ(expected.size(), 27u);
  i18n::AssignStartSlots(t, lang);
  for (const Expect& e : expected) EXPECT_EQ(t.*e.slot, e.text) << "lang " << lang << " " << e.name;
  // The start call must not touch the three transfer-status slots.
  EXPECT_TRUE(t.TxtTransferDone.isEmpty());
  EXPECT_TRUE(t.TxtIdentical.isEmpty());
  EXPECT_TRUE(t.TxtNotIdentical.isEmpty());
}

// Started in German, then language lang chosen in the options dialog: sixteen slots
// speak lang in their options forms, the other eleven keep German.
TEST_P(Slots, OptionsChoiceSetsSixteenSlots) {
  const int lang = GetParam();
  // Starting in German gives the slots the options call skips a known value to compare against.
  i18n::AssignStartSlots(t, 1);
  const auto german = StartSlots(1);
  i18n::AssignOptionsSlots(t, lang);
  const OptionsForms forms = OptionsFormsOf(lang);
  int changed = 0;
  // For each slot, want begins as lang's start text; a skipped slot instead expects the German
  // start text, and a changed slot may switch to one of the three options forms.
  for (const Expect& e : StartSlots(lang)) {
    QString want = e.text;
    if (OptionsLeavesAlone(e.slot)) {
      for (const Expect& g : german)
        if (g.slot == e.slot) want = g.text;
    } else {
      ++changed;
      if (e.slot == &Texts::TxtTransmissionError) want = forms.transmissionError;
      if (e.slot == &Texts::TxtErrorListHeading) want = forms.errorListHeading;
      if (e.slot == &Texts::TxtValueOutOfLimits) want = forms.valueOutOfLimits;
    }
    EXPECT_EQ(t.*e.slot, want) << "lang " << lang << " " << e.name;
  }
  // Counts the slots the loop treated as changed; 27 minus the eleven skipped slots gives 16.
  EXPECT_EQ(changed, 16);
  EXPECT_TRUE(t.TxtTransferDone.isEmpty());
}

TEST_P(Slots, OptionsChoiceOnEmptySlotsTouchesOnlyItsSixteen) {
  const int lang = GetParam();
  // On an empty Texts, any non-empty slot afterwards must have been written by this call.
  i18n::AssignOptionsSlots(t, lang);
  int filled = 0;
  for (QString Texts::*slot : AllSlots()) filled += (t.*slot).isEmpty() ? 0 : 1;
  // Exactly the sixteen options slots out of all 30 are filled, while the start-only and transfer
  // slots stay empty.
  EXPECT_EQ(filled, 16);
  EXPECT_TRUE(t.TxtCannotOpenFile.isEmpty());
  EXPECT_TRUE(t.TxtPage.isEmpty());
  EXPECT_TRUE(t.TxtMemo.isEmpty());
}

// What the options dialog adds to its sixteen: the eleven it would leave in the start
// language, in their one form; nothing else changes.
TEST_P(Slots, FileMessageAndPrintWordsFollowAChoiceToo) {
  const int lang = GetParam();
  i18n::AssignStartSlots(t, 1);
  const auto german = StartSlots(1);
  // This call alone, without the options call, must switch the eleven skipped slots plus ParamList
  // and leave the other fifteen in German.
  i18n::AssignFileAndPrintWordSlots(t, lang);
  const auto wanted = StartSlots(lang);
  for (size_t i = 0; i < wanted.size(); ++i) {
    // ParamList is included because it takes its start form here, whereas the options call
    // rewrites it as one of its sixteen.
    const bool follows = OptionsLeavesAlone(wanted[i].slot) || wanted[i].slot == &Texts::TxtParamList;
    EXPECT_EQ(t.*wanted[i].slot, follows ? wanted[i].text : german[i].text)
        << "lang " << lang << " " << wanted[i].name;
  }
  // The transfer slots stay empty because nothing in this test writes them.
  EXPECT_TRUE(t.TxtTransferDone.isEmpty());
}

TEST_P(Slots, TransferStatusTexts) {
  const int lang = GetParam();
  struct Status {
    const char* caption; const char* done; const char* same; const char* differ; const char* stopped;
  };
  // The rows are indexed by lang - 1, so row 0 is language 1.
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
  i18n::AssignTransferSlots(t, lang);
  // The caption is returned by a function and not stored in a slot.
  EXPECT_EQ(i18n::TransferCaption(lang), S(e.caption));
  EXPECT_EQ(t.TxtTransferDone, S(e.done));
  EXPECT_EQ(t.TxtIdentical, S(e.same));
  EXPECT_EQ(t.TxtNotIdentical, S(e.differ));
  // The window's own text for a command cut short; no slot.
  EXPECT_EQ(i18n::TransferStoppedText(lang), S(e.stopped));
  int filled = 0;
  for (QString Texts::*slot : AllSlots()) filled += (t.*slot).isEmpty() ? 0 : 1;
  // Only TransferDone, Identical and NotIdentical of the 30 slots may be filled; the caption and
  // stop text must not leak into any slot.
  EXPECT_EQ(filled, 3);
}

// The line under a stop: written, read, compared, of many and of one.
TEST_P(Slots, TransferCountTexts) {
  const int lang = GetParam();
  // Each row holds written, read and compared for 34 of 113, plus written for 0 of 1, where the
  // expected noun is singular.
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
  // The done count comes before the total in both the argument list and the text.
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Written, 34, 113), S(e[0]));
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Read, 34, 113), S(e[1]));
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Compared, 34, 113), S(e[2]));
  // With a total of 1 the expected noun drops its plural ending, for example "0 VON 1 PARAMETER"
  // against "34 VON 113 PARAMETERN".
  EXPECT_EQ(i18n::TransferCountText(lang, CountWord::Written, 0, 1), S(e[3]));
}

// The runs of blanks counted one by one, in every language.
TEST_P(Slots, CountedRunsOfBlanks) {
  const int lang = GetParam();
  i18n::AssignStartSlots(t, lang);
  // Exactly one run of four blanks separates the two questions; count(Blanks(5)) being 0 rules out
  // a longer run that would also contain four.
  EXPECT_EQ(t.TxtQuitQuestion.count(Blanks(4)), 1);
  EXPECT_EQ(t.TxtQuitQuestion.count(Blanks(5)), 0);
  EXPECT_FALSE(t.TxtQuitQuestion.startsWith(' '));
  // The start error heading is one leading blank, a word, five blanks and a word, in every
  // language.
  EXPECT_EQ(BlankRuns(t.TxtErrorListHeading), (std::vector<int>{1, 5}));
  // Expected CompareHeading runs per language, in the order 1 to 5.
  const std::vector<int> compareRuns[] = {
      {1, 7, 11}, {1, 7, 11}, {1, 7, 1, 7, 1}, {1, 7, 11, 1, 1, 1}, {1, 3, 1}};
  EXPECT_EQ(BlankRuns(t.TxtCompareHeading), compareRuns[lang - 1]);

  // Applying the options forms on top of the start forms must reshape the heading and the
  // transmission error.
  i18n::AssignOptionsSlots(t, lang);
  EXPECT_EQ(BlankRuns(t.TxtErrorListHeading), (std::vector<int>{34}));
  // The heading length is 9 characters for the first word, 34 blanks and the last word; section('
  // ', -1) takes the text after the final blank, so German gives 9 + 34 + 6 = 49.
  EXPECT_EQ(t.TxtErrorListHeading.size(), 9 + 34 + t.TxtErrorListHeading.section(' ', -1).size());
  EXPECT_FALSE(t.TxtTransmissionError.startsWith(' '));
  // The quit question is not an options-form slot, so its single four-blank run survives the
  // options call.
  EXPECT_EQ(t.TxtQuitQuestion.count(Blanks(4)), 1);
}

// parlix-cli speaks the start-up forms and the transfer status texts of its language.
TEST_P(Slots, TextsOfALanguageAreItsStartFormsAndTransferTexts) {
  const int lang = GetParam();
  i18n::AssignStartSlots(t, lang);
  i18n::AssignTransferSlots(t, lang);
  // TextsFor must equal the start forms followed by the transfer texts on all 30 slots.
  for (QString Texts::*slot : AllSlots()) EXPECT_EQ(i18n::TextsFor(lang).*slot, t.*slot) << lang;
}

// Runs every Slots test for language numbers 1 to 5.
INSTANTIATE_TEST_SUITE_P(Languages, Slots, ::testing::Values(1, 2, 3, 4, 5));

TEST(SlotRules, NothingOutsideOneToFive) {
  Texts t;
  for (int lang : {0, 6, -1, 100}) {
    // Every slot is reset to a marker before each number, so each out-of-range number is checked
    // from the same state.
    for (QString Texts::*slot : AllSlots()) t.*slot = QStringLiteral("untouched");
    i18n::AssignStartSlots(t, lang);
    i18n::AssignOptionsSlots(t, lang);
    i18n::AssignTransferSlots(t, lang);
    i18n::AssignFileAndPrintWordSlots(t, lang);
    // None of the four assign calls writes anything for an unknown number.
    for (QString Texts::*slot : AllSlots()) EXPECT_EQ(t.*slot, "untouched") << lang;
    // TextsFor gives a Texts with every slot empty for an unknown number.
    for (QString Texts::*slot : AllSlots()) EXPECT_TRUE((i18n::TextsFor(lang).*slot).isEmpty()) << lang;
  }
}

TEST(SlotRules, FrenchChosenInOptionsKeepsTheGermanLastWord) {
  Texts t;
  i18n::AssignStartSlots(t, 3);
  // The start form keeps the French last word with its 1 + 5 blank layout.
  EXPECT_EQ(t.TxtErrorListHeading, S(" PARAMÈTRE     ERREUR"));
  i18n::AssignOptionsSlots(t, 3);
  // After the options call, the heading has no leading blank, 34 blanks, and the German last word.
  EXPECT_EQ(t.TxtErrorListHeading, S("PARAMÈTRE") + Blanks(34) + "FEHLER");
}

// German start, then the options dialog opened without a choice: its handler re-applies
// German in the options forms.
TEST(SlotRules, GermanOptionsForms) {
  Texts t;
  i18n::AssignStartSlots(t, 1);
  EXPECT_EQ(t.TxtErrorListHeading, " PARAMETER     FEHLER");
  i18n::AssignOptionsSlots(t, 1);
  // The wide form holds 34 blanks between the words, and the options call replaces the start form
  // even when the language number is the same.
  EXPECT_EQ(t.TxtErrorListHeading, "PARAMETER                                  FEHLER");
  // The options form of the transmission error has no leading blank, unlike the German start form.
  EXPECT_EQ(t.TxtTransmissionError, S("ÜBERTRAGUNGSFEHLER"));
}

TEST(SlotRules, ItalianOutOfLimitsLosesItsTrailingBlank) {
  Texts t;
  i18n::AssignStartSlots(t, 4);
  // The Italian start form ends in a blank, as listed in StartSlots.
  EXPECT_TRUE(t.TxtValueOutOfLimits.endsWith(' '));
  i18n::AssignOptionsSlots(t, 4);
  EXPECT_EQ(t.TxtValueOutOfLimits, " VALORE DEL PARAMETRO NON VALIDO");
  // A second options call overwrites the slot with the new language, and the Spanish options form
  // keeps its trailing blank.
  i18n::AssignOptionsSlots(t, 5);
  EXPECT_EQ(t.TxtValueOutOfLimits, S(" VALOR DEL PARÁMETRO INVÁLIDO "));
}

// A choice while the transfer window is open leaves its status slots as they were.
TEST(SlotRules, OptionsChoiceLeavesTransferSlots) {
  Texts t;
  i18n::AssignStartSlots(t, 1);
  i18n::AssignTransferSlots(t, 1);
  // The English options choice after German transfer texts must leave TransferDone in German while
  // rewriting NoAnswer, which is one of its sixteen slots.
  i18n::AssignOptionsSlots(t, 2);
  EXPECT_EQ(t.TxtTransferDone, S(" DATENÜBERTRAGUNG BEENDET"));
  EXPECT_EQ(t.TxtNoAnswer, "CONTROL DOES NOT ANSWER");
}

}  // namespace
