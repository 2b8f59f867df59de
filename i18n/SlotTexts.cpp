// The texts of the 30 slots in the five languages and the routines that fill them.
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"

#include <array>

namespace i18n {
namespace {

// A slot and its text per language (index language - 1), UTF-8.
struct SlotRow {
  // A pointer to a member of Texts: one row names a field, and the same table fills any Texts
  // object through texts.*slot.
  QString Texts::*slot;
  // UTF-8 text per language at index language - 1. Only kOptionsSlots holds nullptr here, meaning
  // the start-up text applies.
  const char* text[5];
};

// Messages and result-list texts, start-up forms.
const SlotRow kMessages[] = {
    {&Texts::TxtNoParamSelected,
     {"KEIN PARAMETER AUSGEWÄHLT!", "NO PARAMETER SELECTED!",
      "AUCUN PARAMÈTRE N'EST SÉLECTIONNÉ!", "NESSUN PARAMETRO SELEZIONATO!",
      "¡NINGÚN PARÁMETRO SELECCIONADO!"}},
    {&Texts::TxtNoFileLoaded,
     {"KEINE DATEI GELADEN!", "NO FILE LOADED!", "AUCUN FICHIER N'EST CHARGÉ!",
      "NESSUN FILE CARICATO!", "¡NINGÚN FICHERO CARGADO!"}},
    {&Texts::TxtCannotOpenFile,
     {"FILE KANN NICHT GEÖFFNET WERDEN!", "FILE CANNOT BE OPENED!",
      "OUVRIR FICHIER IMPOSSIBLE!", " IMPOSSIBILE APRIRE FILE!",
      "¡ IMPOSIBLE ABRIR FICHERO!"}},
    {&Texts::TxtQuitQuestion,
     {"PROGRAMM BEENDEN?    DATEI GESPEICHERT?", "QUIT PROGRAM?    FILE STORED?",
      "TERMINER PROGRAMME?    FICHIER MÉMORISÉ?",
      "ABBANDONARE PROGRAMMA?    FILE MEMORIZZATO?",
      "¿FINALIZAR PROGRAMA?    ¿FICHERO ALMACENADO?"}},
    {&Texts::TxtValueOutOfLimits,
     {" PARAMETERWERT UNZULÄSSIG", " PARAMETER VALUE INVALID",
      " VALEUR DU PARAMÈTRE INADMISSIBLE", " VALORE DEL PARAMETRO NON VALIDO ",
      " VALOR DEL PARÁMETRO INVÁLIDO "}},
    {&Texts::TxtNoAnswer,
     {"STEUERUNG ANTWORTET NICHT", "CONTROL DOES NOT ANSWER", "CONTRÔLE NE RÉPOND PAS",
      "PANNELLO DI COMANDO NON RISPONDE", "CONTROL NO RESPONDE"}},
    {&Texts::TxtTransmissionError,
     {" ÜBERTRAGUNGSFEHLER", " TRANSMISSION ERROR", " ERREUR DE TRANSMISSION",
      " ERRORE DI TRASMISSIONE DATI", " ERROR DE TRANSFERENCIA"}},
    {&Texts::TxtErrorListHeading,
     {" PARAMETER     FEHLER", " PARAMETER     ERROR", " PARAMÈTRE     ERREUR",
      " PARAMETRO     ERRORE", " PARÁMETRO     ERROR"}},
    {&Texts::TxtParamNotPresent,
     {"PARAMETER NICHT VORHANDEN", "PARAMETER NON-EXISTENT", "PARAMÈTRE N'ÉXISTE PAS",
      "PARAMETRO NON ESISTE", "PARÁMETRO NO EXISTE"}},
    {&Texts::TxtParamUnknown,
     {"PARAMETER UNBEKANNT", "PARAMETER UNKNOWN", "PARAMÈTRE NON RÉPERTORIÉ",
      "PARAMETRO SCONOSCIUTO", "PARÁMETRO DESCONOCIDO"}},
    {&Texts::TxtValueTooSmall,
     {"PARAMETERWERT ZU KLEIN", "PARAMETER VALUE TOO LOW", "VALEUR DU PARAMÈTRE TROP BASSE",
      "VALORE DEL PARAMETRO TROPPO BASSO", "VALOR DEL PARÁMETRO DEMASIADO BAJO"}},
    {&Texts::TxtValueTooBig,
     {"PARAMETERWERT ZU GROSS", "PARAMETER VALUE TOO HIGH",
      "VALEUR DU PARAMÈTRE TROP ÉLEVÉE", "VALORE DEL PARAMETRO TROPPO ALTO",
      "VALOR DEL PARÁMETRO DEMASIADO ALTO"}},
    {&Texts::TxtValueInvalid,
     {"PARAMETERWERT UNZULÄSSIG", "PARAMETER VALUE INVALID",
      "VALEUR DU PARAMÈTRE INADMISSIBLE", "VALORE DEL PARAMETRO NON VALIDO",
      "VALOR DEL PARÁMETRO INVÁLIDO"}},
    {&Texts::TxtProgrammingMode,
     {"STEUERUNG IST IM PROGRAMMIER MODUS!", "CONTROL IS IN PROGRAMMING MODE!",
      "CONTRÔLE EST EN MODE DE PROGRAMMATION!",
      "PANNELLO DI COMANDO È NEL MODO DI PROGRAMMAZIONE!",
      "¡CONTROL ESTÁ EN EL MODO DE PROGRAMACIÓN!"}},
    {&Texts::TxtFinishSeam,
     {"BITTE NAHT BEENDEN!", "PLEASE COMPLETE SEAM!", "TERMINER LA COUTURE S.V.P.!",
      "TERMINARE LA CUCITURA!", "¡POR FAVOR, FINALIZAR LA COSTURA!"}},
    {&Texts::TxtCompareHeading,
     {" PARAMETER       PC           STEUERUNG", " PARAMETER       PC           CONTROL",
      " PARAMÈTRE       PC (OP)       CONTRÔLE ",
      " PARAMETRO       PC           PANNELLO DI COMANDO ",
      " PARÁMETRO   ORDENADOR CONTROL"}},
};

// Words of the printout; TxtParamList is also the print dialog's frame caption.
const SlotRow kPrintWords[] = {
    {&Texts::TxtParamList,
     {"PARAMETERLISTE", "LIST OF PARAMETERS", "LISTE DES PARAMÈTRES", "LISTA DEI PARAMETRI",
      "LISTA DE PARÁMETROS"}},
    {&Texts::TxtPage, {"SEITE", "PAGE", "PAGE", "PAGINA", "PÁGINA"}},
    {&Texts::TxtNum, {"NUM", "NUM", "NUM", "NUM", "NÚM"}},
    {&Texts::TxtValue, {"WERT", "VALUE", "VALEUR", "VALORE", "VALOR"}},
    {&Texts::TxtFunction, {"FUNKTION", "FUNCTION", "FONCTION", "FUNZIONE", "FUNCIÓN"}},
    {&Texts::TxtMin, {"MIN", "MIN", "MIN", "MIN", "MÍN"}},
    {&Texts::TxtMax, {"MAX", "MAX", "MAX", "MAX", "MÁX"}},
    {&Texts::TxtDate, {"DATUM", "DATE", "DATE", "DATA", "FECHA"}},
    {&Texts::TxtControl, {"STEUERUNG", "CONTROL", "CONTRÔLE", "PANNELLO DI COMANDO", "CONTROL"}},
    {&Texts::TxtFile, {"FILE", "FILE", "FICHIER", "FILE", "FICHERO"}},
    {&Texts::TxtMemo, {"MEMO", "MEMO", "NOTE", "APPUNTO", "APUNTE"}},
};

// The slots a language choice in the options dialog sets. nullptr: same text as at
// start-up. The French error-list heading really ends in the German "FEHLER" here.
const SlotRow kOptionsSlots[] = {
    {&Texts::TxtParamList, {}},
    {&Texts::TxtNoParamSelected, {}},
    {&Texts::TxtNoFileLoaded, {}},
    {&Texts::TxtQuitQuestion, {}},
    {&Texts::TxtNoAnswer, {}},
    {&Texts::TxtTransmissionError,
     {"ÜBERTRAGUNGSFEHLER", "TRANSMISSION ERROR", "ERREUR DE TRANSMISSION",
      "ERRORE DI TRASMISSIONE DATI", "ERROR DE TRANSFERENCIA"}},
    {&Texts::TxtErrorListHeading,
     {"PARAMETER                                  FEHLER",
      "PARAMETER                                  ERROR",
      "PARAMÈTRE                                  FEHLER",
      "PARAMETRO                                  ERRORE",
      "PARÁMETRO                                  ERROR"}},
    {&Texts::TxtParamNotPresent, {}},
    {&Texts::TxtParamUnknown, {}},
    {&Texts::TxtValueTooSmall, {}},
    {&Texts::TxtValueTooBig, {}},
    {&Texts::TxtValueInvalid, {}},
    {&Texts::TxtProgrammingMode, {}},
    {&Texts::TxtFinishSeam, {}},
    {&Texts::TxtCompareHeading, {}},
    {&Texts::TxtValueOutOfLimits, {nullptr, nullptr, nullptr, " VALORE DEL PARAMETRO NON VALIDO", nullptr}},
};

// Status lines of the transfer window. The Spanish ones have no leading blank.
const SlotRow kTransferSlots[] = {
    {&Texts::TxtTransferDone,
     {" DATENÜBERTRAGUNG BEENDET", " DATA TRANSMISSION COMPLETED",
      " TRANSMISSION DE DONNÉES TERMINÉE", " TRASMISSIONE DATI TERMINATA",
      "TRANSFERENCIA DE DATOS FINILIZADA"}},
    {&Texts::TxtIdentical,
     {" PC + STEUERUNG SIND IDENTISCH!", " PC + CONTROL ARE IDENTICAL!",
      " PC (OP) + CONTRÔLE SONT IDENTIQUES!", " PC + PANNELLO DI COMANDO SONO IDENTICI!",
      "¡COMPUTADORA + CONTROL SON IDENTICOS!"}},
    {&Texts::TxtNotIdentical,
     {" PC + STEUERUNG NICHT IDENTISCH!", " PC + CONTROL ARE NOT IDENTICAL!",
      " PC (OP) + CONTRÔLE NE SONT PAS IDENTIQUES!",
      " PC + PANNELLO DI COMANDO NON SONO IDENTICI!",
      "¡COMPUTADORA + CONTROL NO SON IDENTICOS!"}},
};

// N is deduced from the array, so every row of the given table is written. Callers check lang
// first, and every table passed here holds a text in each of its five places.
template <size_t N>
void Assign(Texts& texts, const SlotRow (&rows)[N], int lang) {
  for (const SlotRow& row : rows) texts.*row.slot = QString::fromUtf8(row.text[lang - 1]);
}

// The start-up text of a slot of the message or print tables.
const char* StartText(QString Texts::*slot, int lang) {
  // Linear search by member pointer, kMessages first, then kPrintWords. Every slot of
  // kOptionsSlots with a nullptr text is in one of the two, so AssignOptionsSlots always gets a
  // text. The transfer slots are in neither and give nullptr.
  for (const SlotRow& row : kMessages)
    if (row.slot == slot) return row.text[lang - 1];
  for (const SlotRow& row : kPrintWords)
    if (row.slot == slot) return row.text[lang - 1];
  return nullptr;
}

}  // namespace

// 16 messages plus 11 print words make the 27 slots. The three transfer slots are left as they
// were.
void AssignStartSlots(Texts& texts, int lang) {
  if (!IsLanguage(lang)) return;
  Assign(texts, kMessages, lang);
  Assign(texts, kPrintWords, lang);
}

// Writes the 16 slots of kOptionsSlots, each with its own text or, where that is nullptr, the
// start-up text. Example: for language 4, TxtValueOutOfLimits gets " VALORE DEL PARAMETRO NON
// VALIDO" without the trailing blank, while language 1 finds nullptr and takes " PARAMETERWERT
// UNZULÄSSIG" from kMessages. TxtCannotOpenFile and ten print words are not among the 16.
void AssignOptionsSlots(Texts& texts, int lang) {
  if (!IsLanguage(lang)) return;
  for (const SlotRow& row : kOptionsSlots) {
    const char* text = row.text[lang - 1];
    texts.*row.slot = QString::fromUtf8(text ? text : StartText(row.slot, lang));
  }
}

// Together with AssignOptionsSlots it covers the same 27 slots as AssignStartSlots. TxtParamList
// is written by both with the same text, since its options row is nullptr.
void AssignFileAndPrintWordSlots(Texts& texts, int lang) {
  if (!IsLanguage(lang)) return;
  // StartText finds this slot in kMessages, so the pointer is never null here.
  texts.TxtCannotOpenFile = QString::fromUtf8(StartText(&Texts::TxtCannotOpenFile, lang));
  Assign(texts, kPrintWords, lang);
}

// Writes only TxtTransferDone, TxtIdentical and TxtNotIdentical. AssignStartSlots does not touch
// these, so a full language needs both calls.
void AssignTransferSlots(Texts& texts, int lang) {
  if (!IsLanguage(lang)) return;
  Assign(texts, kTransferSlots, lang);
}

// Two statics are built on first call. kNone has every field empty and is returned for any lang
// outside 1..5. kLanguages holds one Texts per language with the start-up forms and transfer
// texts, never the options-dialog forms. The returned reference stays valid for the program's
// life.
const Texts& TextsFor(int lang) {
  static const Texts kNone;
  static const auto kLanguages = [] {
    std::array<Texts, 5> all;
    for (int lang = 1; lang <= 5; ++lang) {
      // Both routines are needed: the first fills 27 slots, the second the three transfer ones,
      // making all 30.
      AssignStartSlots(all[lang - 1], lang);
      AssignTransferSlots(all[lang - 1], lang);
    }
    return all;
  }();
  return IsLanguage(lang) ? kLanguages[lang - 1] : kNone;
}

}  // namespace i18n
