// Captions and hints of the main window in the five languages, with the forms the
// options dialog sets where they differ from the start-up ones.
#include "i18n/LanguageTables.h"

#include <array>

namespace i18n {
namespace {

using Forms = std::array<MainWindowTexts, 5>;  // indexed by language - 1

// Built on first call and kept for the program's life, so the pointers MainTexts hands out stay
// valid. Entries run in language order 1..5 (index language - 1). The 21 strings of each entry
// fill MainWindowTexts in its declaration order, so inserting or moving a field in the struct
// shifts every later string onto another control.
const Forms& StartForms() {
  // Double braces: the outer pair initialises the std::array, the inner one its underlying C array
  // of five MainWindowTexts.
  static const Forms forms = {{
    {
        " DATEI ÖFFNEN ",
        " DATEI SPEICHERN ",
        " DRUCKEN ",
        " OPTIONEN ",
        "ULVO HOMEPAGE",
        "Neue Dateien von Ulvo Homepage laden",
        "NEUE DATEIEN",
        " PARAMETER AUSWÄHLEN ",
        " TEXT EINGEBEN ",
        " PARAMETER ÄNDERN ",
        " KOMMENTAR EINGEBEN ",
        " AUSGEWÄHLTE STEUERUNG ",
        " AUSGEWÄHLTE DATEI ",
        " ALLE PARAMETER VOM PC -> STEUERUNG ",
        " GEWÄHLTER PARAMETER VOM PC -> STEUERUNG ",
        " ALLE PARAMETER VON STEUERUNG -> PC ",
        " GEWÄHLTER PARAMETER VON STEUERUNG -> PC ",
        " PARAMETER VERGLEICHEN",
        " STEUERUNG ",
        " DATEI ",
        " MEMO ",
    },
    {
        " OPEN FILE ",
        " STORE FILE ",
        " PRINT ",
        " OPTIONS ",
        "ULVO HOMEPAGE",
        "Load new files from Ulvo homepage",
        "NEW FILES",
        " SELECT PARAMETER ",
        " INPUT TEXT ",
        " CHANGE PARAMETER ",
        " INPUT COMMENT ",
        " SELECTED CONTROL ",
        " SELECTED FILE ",
        " ALL PARAMETERS FROM PC -> CONTROL ",
        " SELECTED PARAMETER FROM PC -> CONTROL ",
        " ALL PARAMETER FROM CONTROL -> PC ",
        " SELECTED PARAMETER FROM CONTROL -> PC ",
        " COMPARE PARAMETERS",
        " CONTROL ",
        " FILE ",
        " MEMO ",
    },
    {
        " OUVRIR FICHIER ",
        " MÉMORISER FICHIER ",
        " IMPRIMER ",
        " OPTIONS ",
        "PAGE D'ACCUEIL ULVO",
        "Charger nouveaux fichiers de la page d'accueil Ulvo",
        "NOUVEAUX FICHIERS",
        " SÉLECTIONNER PARAMÈTRE ",
        " INTRODUIRE TEXTE ",
        " CHANGER PARAMÈTRE ",
        " INTRODUIRE COMMENTAIRE ",
        " CONTRÔLE SÉLECTIONNÉ ",
        " FICHIER SÉLECTIONNÉ ",
        " TOUS LES PARAMÈTRES DU PC (OP) -> CONTRÔLE ",
        " PARAMÈTRE SÉLECTIONNÉ DU PC (OP) -> CONTRÔLE ",
        " TOUS LES PARAMÈTRES DU CONTRÔLE -> PC (OP) ",
        " PARAMÈTRE SÉLECTIONNÉ DU CONTRÔLE -> PC (OP) ",
        " COMPARER PARAMÈTRES",
        " CONTRÔLE ",
        " FICHIER ",
        " NOTE ",
    },
    {
        " APRIRE FILE ",
        " MEMORIZZARE FILE ",
        " STAMPARE ",
        " OPZIONI ",
        "PAGINA INIZIALE ULVO",
        "Caricare nuovi file dalla pagina iniziale Ulvo",
        "NUOVI FILE",
        " SELEZIONARE PARAMETRO ",
        " IMMETTERE TESTO ",
        " CAMBIARE PARAMETRO ",
        " IMMETTERE COMMENTO ",
        " PANNELLO DI COMANDO SELEZIONATO ",
        " FILE SELEZIONATO ",
        " TUTTI I PARAMETRI DA PC -> PANNELLO DI COMANDO ",
        " PARAMETRO SELEZIONATO DA PC -> PANNELLO DI COMANDO ",
        " TUTTI I PARAMETRI DA PANNELLO DI COMANDO -> PC ",
        " PARAMETRO SELEZIONATO DA PANNELLO DI COMANDO -> PC ",
        " CONFRONTARE PARAMETRI",
        " PANNELLO DI COMANDO ",
        " FILE ",
        " APPUNTO ",
    },
    {
        " ABRIR FICHERO ",
        " ALMACENAR FICHERO ",
        " IMPRIMIR ",
        " OPCIONES ",
        "PÁGINA WEB de ULVO",
        "Cargar ficheros nuevos de la página web de Ulvo",
        "FICHEROS NUEVOS",
        " SELECCIONAR PARÁMETRO ",
        " INTRODUCIR TEXTO ",
        " CAMBIAR PARÁMETRO ",
        " INTRODUCIR COMENTARIO ",
        " CONTROL SELECCIONADO ",
        " FICHERO SELECCIONADO ",
        " TODOS LOS PARÁMETROS DE LA COMPUTADORA -> CONTROL ",
        " PARAMETRO SELECCIONADO DE LA COMPUTADORA -> CONTROL ",
        " TODOS LOS PARÁMETROS DEL CONTROL -> COMPUTADORA ",
        " PARAMETRO SELECCIONADO DEL CONTROL -> COMPUTADORA ",
        " COMPARAR PARÁMETROS",
        " CONTROL ",
        " FICHERO ",
        " APUNTE ",
    },
  }};
  return forms;
}

// The options dialog's forms: the start-up texts with a few hints corrected.
const Forms& OptionsForms() {
  // The lambda runs once. It copies all five start-up forms and overwrites four hints, so every
  // other field, and all of German and French, is the same in both sets.
  static const Forms forms = [] {
    Forms t = StartForms();
    // t[1] is English (language 2): its read-all hint says PARAMETERS here and PARAMETER at
    // start-up. t[3] is Italian: its write-all hint here has no trailing blank.
    t[1].readAllHint = " ALL PARAMETERS FROM CONTROL -> PC ";
    t[3].writeAllHint = " TUTTI I PARAMETRI DA PC -> PANNELLO DI COMANDO";
    // t[4] is Spanish: both single-parameter hints take the accented PARÁMETRO in place of the
    // start-up PARAMETRO.
    t[4].writeOneHint = " PARÁMETRO SELECCIONADO DE LA COMPUTADORA -> CONTROL ";
    t[4].readOneHint = " PARÁMETRO SELECCIONADO DEL CONTROL -> COMPUTADORA ";
    return t;
  }();
  return forms;
}

}  // namespace

// Inclusive range: 0 and 6 give false. Every function that indexes a table with lang - 1 checks
// this first, so the index stays within 0..4.
bool IsLanguage(int lang) { return lang >= 1 && lang <= 5; }

const MainWindowTexts* MainTexts(int lang, bool optionsForm) {
  // Outside 1..5 no table is touched, so callers must test for nullptr before reading a field.
  if (!IsLanguage(lang)) return nullptr;
  // Points into static storage that the caller does not own. Example: MainTexts(3, true) gives
  // OptionsForms()[2], the French entry, which equals the start-up one because no French hint was
  // overwritten.
  return &(optionsForm ? OptionsForms() : StartForms())[lang - 1];
}

// Unlike the language forms, these texts have no surrounding blanks. The five {} leave
// writeAllHint through compareHint empty, matching the empty design hints of SpeedButton1..5.
const MainWindowTexts& DesignMainTexts() {
  // "DATEI ÖFFEN" is the design's own spelling; it is on screen only while no language
  // has been applied.
  static const MainWindowTexts design = {
      "DATEI ÖFFEN",
      "SPEICHERN",
      "DRUCKEN",
      "OPTIONEN",
      "ULVO HOMEPAGE",
      "Neue Ulvo Dateien von Ulvo Homepage laden",
      "NEUE DATEIEN",
      "PARAMETER AUSWÄHLEN",
      "TEXT EINGEBEN",
      "PARAMETER ÄNDERN",
      "KOMMENTAR EINGEBEN",
      "AKTUELLE STEUERUNG",
      "AKTUELLES FILE",
      {}, {}, {}, {}, {},
      "CONTROL",
      "FILE",
      "MEMO",
  };
  return design;
}

}  // namespace i18n
