// The texts of the 30 slots in the five languages and the routines that fill them.
#include "i18n/LanguageTables.h"
#include "i18n/TextSlots.h"

namespace i18n {
namespace {

// A slot and its text per language (index language - 1), UTF-8.
struct SlotRow {
  QString* slot;
  const char* text[5];
};

// Messages and result-list texts, start-up forms.
const SlotRow kMessages[] = {
    {&TxtNoParamSelected,
     {"KEIN PARAMETER AUSGEWÄHLT!", "NO PARAMETER SELECTED!",
      "AUCUN PARAMÈTRE N'EST SÉLECTIONNÉ!", "NESSUN PARAMETRO SELEZIONATO!",
      "¡NINGÚN PARÁMETRO SELECCIONADO!"}},
    {&TxtNoFileLoaded,
     {"KEINE DATEI GELADEN!", "NO FILE LOADED!", "AUCUN FICHIER N'EST CHARGÉ!",
      "NESSUN FILE CARICATO!", "¡NINGÚN FICHERO CARGADO!"}},
    {&TxtCannotOpenFile,
     {"FILE KANN NICHT GEÖFFNET WERDEN!", "FILE CANNOT BE OPENED!",
      "OUVRIR FICHIER IMPOSSIBLE!", " IMPOSSIBILE APRIRE FILE!",
      "¡ IMPOSIBLE ABRIR FICHERO!"}},
    {&TxtQuitQuestion,
     {"PROGRAMM BEENDEN?    DATEI GESPEICHERT?", "QUIT PROGRAM?    FILE STORED?",
      "TERMINER PROGRAMME?    FICHIER MÉMORISÉ?",
      "ABBANDONARE PROGRAMMA?    FILE MEMORIZZATO?",
      "¿FINALIZAR PROGRAMA?    ¿FICHERO ALMACENADO?"}},
    {&TxtValueOutOfLimits,
     {" PARAMETERWERT UNZULÄSSIG", " PARAMETER VALUE INVALID",
      " VALEUR DU PARAMÈTRE INADMISSIBLE", " VALORE DEL PARAMETRO NON VALIDO ",
      " VALOR DEL PARÁMETRO INVÁLIDO "}},
    {&TxtNoAnswer,
     {"STEUERUNG ANTWORTET NICHT", "CONTROL DOES NOT ANSWER", "CONTRÔLE NE RÉPOND PAS",
      "PANNELLO DI COMANDO NON RISPONDE", "CONTROL NO RESPONDE"}},
    {&TxtTransmissionError,
     {" ÜBERTRAGUNGSFEHLER", " TRANSMISSION ERROR", " ERREUR DE TRANSMISSION",
      " ERRORE DI TRASMISSIONE DATI", " ERROR DE TRANSFERENCIA"}},
    {&TxtErrorListHeading,
     {" PARAMETER     FEHLER", " PARAMETER     ERROR", " PARAMÈTRE     ERREUR",
      " PARAMETRO     ERRORE", " PARÁMETRO     ERROR"}},
    {&TxtParamNotPresent,
     {"PARAMETER NICHT VORHANDEN", "PARAMETER NON-EXISTENT", "PARAMÈTRE N'ÉXISTE PAS",
      "PARAMETRO NON ESISTE", "PARÁMETRO NO EXISTE"}},
    {&TxtParamUnknown,
     {"PARAMETER UNBEKANNT", "PARAMETER UNKNOWN", "PARAMÈTRE NON RÉPERTORIÉ",
      "PARAMETRO SCONOSCIUTO", "PARÁMETRO DESCONOCIDO"}},
    {&TxtValueTooSmall,
     {"PARAMETERWERT ZU KLEIN", "PARAMETER VALUE TOO LOW", "VALEUR DU PARAMÈTRE TROP BASSE",
      "VALORE DEL PARAMETRO TROPPO BASSO", "VALOR DEL PARÁMETRO DEMASIADO BAJO"}},
    {&TxtValueTooBig,
     {"PARAMETERWERT ZU GROSS", "PARAMETER VALUE TOO HIGH",
      "VALEUR DU PARAMÈTRE TROP ÉLEVÉE", "VALORE DEL PARAMETRO TROPPO ALTO",
      "VALOR DEL PARÁMETRO DEMASIADO ALTO"}},
    {&TxtValueInvalid,
     {"PARAMETERWERT UNZULÄSSIG", "PARAMETER VALUE INVALID",
      "VALEUR DU PARAMÈTRE INADMISSIBLE", "VALORE DEL PARAMETRO NON VALIDO",
      "VALOR DEL PARÁMETRO INVÁLIDO"}},
    {&TxtProgrammingMode,
     {"STEUERUNG IST IM PROGRAMMIER MODUS!", "CONTROL IS IN PROGRAMMING MODE!",
      "CONTRÔLE EST EN MODE DE PROGRAMMATION!",
      "PANNELLO DI COMANDO È NEL MODO DI PROGRAMMAZIONE!",
      "¡CONTROL ESTÁ EN EL MODO DE PROGRAMACIÓN!"}},
    {&TxtFinishSeam,
     {"BITTE NAHT BEENDEN!", "PLEASE COMPLETE SEAM!", "TERMINER LA COUTURE S.V.P.!",
      "TERMINARE LA CUCITURA!", "¡POR FAVOR, FINALIZAR LA COSTURA!"}},
    {&TxtCompareHeading,
     {" PARAMETER       PC           STEUERUNG", " PARAMETER       PC           CONTROL",
      " PARAMÈTRE       PC (OP)       CONTRÔLE ",
      " PARAMETRO       PC           PANNELLO DI COMANDO ",
      " PARÁMETRO   ORDENADOR CONTROL"}},
};

// Words of the printout; TxtParamList is also the print dialog's frame caption.
const SlotRow kPrintWords[] = {
    {&TxtParamList,
     {"PARAMETERLISTE", "LIST OF PARAMETERS", "LISTE DES PARAMÈTRES", "LISTA DEI PARAMETRI",
      "LISTA DE PARÁMETROS"}},
    {&TxtPage, {"SEITE", "PAGE", "PAGE", "PAGINA", "PÁGINA"}},
    {&TxtNum, {"NUM", "NUM", "NUM", "NUM", "NÚM"}},
    {&TxtValue, {"WERT", "VALUE", "VALEUR", "VALORE", "VALOR"}},
    {&TxtFunction, {"FUNKTION", "FUNCTION", "FONCTION", "FUNZIONE", "FUNCIÓN"}},
    {&TxtMin, {"MIN", "MIN", "MIN", "MIN", "MÍN"}},
    {&TxtMax, {"MAX", "MAX", "MAX", "MAX", "MÁX"}},
    {&TxtDate, {"DATUM", "DATE", "DATE", "DATA", "FECHA"}},
    {&TxtControl, {"STEUERUNG", "CONTROL", "CONTRÔLE", "PANNELLO DI COMANDO", "CONTROL"}},
    {&TxtFile, {"FILE", "FILE", "FICHIER", "FILE", "FICHERO"}},
    {&TxtMemo, {"MEMO", "MEMO", "NOTE", "APPUNTO", "APUNTE"}},
};

// The slots a language choice in the options dialog sets. nullptr: same text as at
// start-up. The French error-list heading really ends in the German "FEHLER" here.
const SlotRow kOptionsSlots[] = {
    {&TxtParamList, {}},
    {&TxtNoParamSelected, {}},
    {&TxtNoFileLoaded, {}},
    {&TxtQuitQuestion, {}},
    {&TxtNoAnswer, {}},
    {&TxtTransmissionError,
     {"ÜBERTRAGUNGSFEHLER", "TRANSMISSION ERROR", "ERREUR DE TRANSMISSION",
      "ERRORE DI TRASMISSIONE DATI", "ERROR DE TRANSFERENCIA"}},
    {&TxtErrorListHeading,
     {"PARAMETER                                  FEHLER",
      "PARAMETER                                  ERROR",
      "PARAMÈTRE                                  FEHLER",
      "PARAMETRO                                  ERRORE",
      "PARÁMETRO                                  ERROR"}},
    {&TxtParamNotPresent, {}},
    {&TxtParamUnknown, {}},
    {&TxtValueTooSmall, {}},
    {&TxtValueTooBig, {}},
    {&TxtValueInvalid, {}},
    {&TxtProgrammingMode, {}},
    {&TxtFinishSeam, {}},
    {&TxtCompareHeading, {}},
    {&TxtValueOutOfLimits, {nullptr, nullptr, nullptr, " VALORE DEL PARAMETRO NON VALIDO", nullptr}},
};

// Status lines of the transfer window. The Spanish ones have no leading blank.
const SlotRow kTransferSlots[] = {
    {&TxtTransferDone,
     {" DATENÜBERTRAGUNG BEENDET", " DATA TRANSMISSION COMPLETED",
      " TRANSMISSION DE DONNÉES TERMINÉE", " TRASMISSIONE DATI TERMINATA",
      "TRANSFERENCIA DE DATOS FINILIZADA"}},
    {&TxtIdentical,
     {" PC + STEUERUNG SIND IDENTISCH!", " PC + CONTROL ARE IDENTICAL!",
      " PC (OP) + CONTRÔLE SONT IDENTIQUES!", " PC + PANNELLO DI COMANDO SONO IDENTICI!",
      "¡COMPUTADORA + CONTROL SON IDENTICOS!"}},
    {&TxtNotIdentical,
     {" PC + STEUERUNG NICHT IDENTISCH!", " PC + CONTROL ARE NOT IDENTICAL!",
      " PC (OP) + CONTRÔLE NE SONT PAS IDENTIQUES!",
      " PC + PANNELLO DI COMANDO NON SONO IDENTICI!",
      "¡COMPUTADORA + CONTROL NO SON IDENTICOS!"}},
};

template <size_t N>
void Assign(const SlotRow (&rows)[N], int lang) {
  for (const SlotRow& row : rows) *row.slot = QString::fromUtf8(row.text[lang - 1]);
}

// The start-up text of a slot of the message or print tables.
const char* StartText(const QString* slot, int lang) {
  for (const SlotRow& row : kMessages)
    if (row.slot == slot) return row.text[lang - 1];
  for (const SlotRow& row : kPrintWords)
    if (row.slot == slot) return row.text[lang - 1];
  return nullptr;
}

}  // namespace

void AssignStartSlots(int lang) {
  if (!IsLanguage(lang)) return;
  Assign(kMessages, lang);
  Assign(kPrintWords, lang);
}

void AssignOptionsSlots(int lang) {
  if (!IsLanguage(lang)) return;
  for (const SlotRow& row : kOptionsSlots) {
    const char* text = row.text[lang - 1];
    *row.slot = QString::fromUtf8(text ? text : StartText(row.slot, lang));
  }
}

void AssignFileAndPrintWordSlots(int lang) {
  if (!IsLanguage(lang)) return;
  TxtCannotOpenFile = QString::fromUtf8(StartText(&TxtCannotOpenFile, lang));
  Assign(kPrintWords, lang);
}

void AssignTransferSlots(int lang) {
  if (!IsLanguage(lang)) return;
  Assign(kTransferSlots, lang);
}

void ClearTextSlots() {
  for (const SlotRow& row : kMessages) row.slot->clear();
  for (const SlotRow& row : kPrintWords) row.slot->clear();
  for (const SlotRow& row : kTransferSlots) row.slot->clear();
}

}  // namespace i18n
