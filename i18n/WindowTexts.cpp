// Texts of the grid header, the options dialog, the print dialog and the transfer window.
#include "i18n/LanguageTables.h"
#include "platform/Cp850.h"

namespace i18n {
namespace {

// Indexed by language - 1, UTF-8.
const char* const kGridHeader[5][4] = {
    {"  Parameter", "  Wert", "  Funktion", "  Min/Max"},
    {"  Parameter", "  Value", "  Function", "  Min/Max"},
    {"  Paramètre", "  Valeur", "  Fonction", "  Min/Max"},
    {"  Parametro", "  Valore", "  Funzione", "  Min/Max"},
    {"  Parámetro", "  Valor", "  Función", "  Mín/Máx"},
};

// Each row holds the dialog caption, the language frame's title and the port frame's title, in
// that order; OptionsDialogTexts copies them by position, so a new column must go where the struct
// expects it.
const char* const kOptions[5][3] = {
    {"OPTIONEN", "SPRACHE", "RS232-PORT"},
    {"OPTIONS", "LANGUAGE", "RS232-PORT"},
    {"OPTIONS", "LANGUE", "RS232-PORT"},
    {"OPZIONI", "LINGUA", "RS232-PORT"},
    {"OPCIONES", "IDIOMA", "RS232-PORT"},
};

// The last two: the heading of the address of a serial device server on the network, and
// the button that binds that address.
const char* const kAdapters[5][7] = {
    {"SERIELLE ADAPTER", "VORHANDENE GERÄTE", "ALS COM%1 VERWENDEN", "AKTUALISIEREN",
     "KEIN GERÄT GEFUNDEN", "GERÄTESERVER IM NETZWERK", "ADRESSE ALS COM%1"},
    {"SERIAL ADAPTERS", "DEVICES PRESENT", "USE AS COM%1", "REFRESH", "NO DEVICE FOUND",
     "DEVICE SERVER ON THE NETWORK", "ADDRESS AS COM%1"},
    {"ADAPTATEURS SÉRIE", "APPAREILS PRÉSENTS", "UTILISER COMME COM%1", "ACTUALISER",
     "AUCUN APPAREIL TROUVÉ", "SERVEUR SÉRIE EN RÉSEAU", "ADRESSE COMME COM%1"},
    {"ADATTATORI SERIALI", "DISPOSITIVI PRESENTI", "USARE COME COM%1", "AGGIORNARE",
     "NESSUN DISPOSITIVO TROVATO", "SERVER SERIALE IN RETE", "INDIRIZZO COME COM%1"},
    {"ADAPTADORES SERIE", "DISPOSITIVOS PRESENTES", "USAR COMO COM%1", "ACTUALIZAR",
     "NINGÚN DISPOSITIVO ENCONTRADO", "SERVIDOR SERIE EN RED", "DIRECCIÓN COMO COM%1"},
};

// Columns are the dialog caption and then the three print choices (with memo, without, memo only),
// in the same order as the design names Form4 and RadioButton1..3 returned by DesignPrintTexts.
const char* const kPrint[5][4] = {
    {"DRUCKEN", "MIT MEMO", "OHNE MEMO", "NUR MEMO"},
    {"PRINT", "WITH MEMO", "WITHOUT MEMO", "ONLY MEMO"},
    {"IMPRIMER", "AVEC NOTE", "SANS NOTE", "NOTE SEULEMENT"},
    {"STAMPARE", "CON APPUNTO", "SENZ'APPUNTO", "SOLO APPUNTO"},
    {"IMPRIMIR", "CON APUNTE", "SIN APUNTE", "SÓLO APUNTE"},
};

// One caption per language, picked as row lang - 1 like every table here.
const char* const kTransferCaption[5] = {
    "DATENÜBERTRAGUNG", "DATA TRANSMISSION", "TRANSMISSION DE DONNÉES",
    "TRASMISSIONE DATI", "TRANSFERENCIA DE DATOS",
};

// Like the status texts, the Spanish one without a leading blank.
const char* const kTransferStopped[5] = {
    " DATENÜBERTRAGUNG ABGEBROCHEN", " DATA TRANSMISSION STOPPED",
    " TRANSMISSION DE DONNÉES INTERROMPUE", " TRASMISSIONE DATI INTERROTTA",
    "TRANSFERENCIA DE DATOS INTERRUMPIDA",
};

// How far a command came: written, read, compared; plural forms, then those for one.
const char* const kTransferCount[5][2][3] = {
    {{"%1 VON %2 PARAMETERN GESCHRIEBEN", "%1 VON %2 PARAMETERN GELESEN", "%1 VON %2 PARAMETERN VERGLICHEN"},
     {"%1 VON %2 PARAMETER GESCHRIEBEN", "%1 VON %2 PARAMETER GELESEN", "%1 VON %2 PARAMETER VERGLICHEN"}},
    {{"%1 OF %2 PARAMETERS WRITTEN", "%1 OF %2 PARAMETERS READ", "%1 OF %2 PARAMETERS COMPARED"},
     {"%1 OF %2 PARAMETER WRITTEN", "%1 OF %2 PARAMETER READ", "%1 OF %2 PARAMETER COMPARED"}},
    {{"%1 SUR %2 PARAMÈTRES ÉCRITS", "%1 SUR %2 PARAMÈTRES LUS", "%1 SUR %2 PARAMÈTRES COMPARÉS"},
     {"%1 SUR %2 PARAMÈTRE ÉCRIT", "%1 SUR %2 PARAMÈTRE LU", "%1 SUR %2 PARAMÈTRE COMPARÉ"}},
    {{"%1 DI %2 PARAMETRI SCRITTI", "%1 DI %2 PARAMETRI LETTI", "%1 DI %2 PARAMETRI CONFRONTATI"},
     {"%1 DI %2 PARAMETRO SCRITTO", "%1 DI %2 PARAMETRO LETTO", "%1 DI %2 PARAMETRO CONFRONTATO"}},
    {{"%1 DE %2 PARÁMETROS ESCRITOS", "%1 DE %2 PARÁMETROS LEÍDOS", "%1 DE %2 PARÁMETROS COMPARADOS"},
     {"%1 DE %2 PARÁMETRO ESCRITO", "%1 DE %2 PARÁMETRO LEÍDO", "%1 DE %2 PARÁMETRO COMPARADO"}},
};

// The row whose write went out unanswered when a transfer stopped; %1 is its number.
const char* const kRowInFlight[5] = {
    "PARAMETER %1 KANN DIE STEUERUNG ERREICHT HABEN", "PARAMETER %1 MAY HAVE REACHED THE CONTROL",
    "LE PARAMÈTRE %1 A PU ATTEINDRE LE CONTRÔLE", "IL PARAMETRO %1 PUÒ AVER RAGGIUNTO IL PANNELLO DI COMANDO",
    "EL PARÁMETRO %1 PUEDE HABER LLEGADO AL CONTROL",
};

// The control against the file's control line: it answers as dialect 2, or no reply told;
// then what became of the command.
const char* const kDialectMismatch[5][4] = {
    {"STEUERUNG PASST NICHT ZUR DATEI (QM50/QM52)!", "DIALEKT DER STEUERUNG NICHT ERKENNBAR (QM50/QM52)!",
     "NICHTS GESCHRIEBEN.", "NICHTS ÜBERNOMMEN."},
    {"CONTROL DOES NOT MATCH THE FILE (QM50/QM52)!", "THE CONTROL'S DIALECT CANNOT BE TOLD (QM50/QM52)!",
     "NOTHING WRITTEN.", "NOTHING STORED."},
    {"CONTRÔLE NE CORRESPOND PAS AU FICHIER (QM50/QM52)!", "DIALECTE DU CONTRÔLE INDÉTERMINABLE (QM50/QM52)!",
     "RIEN ÉCRIT.", "RIEN ENREGISTRÉ."},
    {"PANNELLO DI COMANDO NON CORRISPONDE AL FILE (QM50/QM52)!",
     "DIALETTO DEL PANNELLO DI COMANDO NON RICONOSCIBILE (QM50/QM52)!", "NULLA SCRITTO.", "NULLA MEMORIZZATO."},
    {"¡CONTROL NO CORRESPONDE AL FICHERO (QM50/QM52)!", "¡DIALECTO DEL CONTROL NO RECONOCIBLE (QM50/QM52)!",
     "NADA ESCRITO.", "NADA GUARDADO."},
};

// Caption and hint of: mark all, write marked, take marked, in the manner of the main
// window's transfer buttons, whose directions they share; then the status line once the
// link has changed since the compare.
const char* const kApply[5][7] = {
    {" ALLE ", " ALLE UNTERSCHIEDE MARKIEREN ",
     " PC -> STEUERUNG ", " MARKIERTE PARAMETER VOM PC -> STEUERUNG ",
     " STEUERUNG -> PC ", " MARKIERTE PARAMETER VON STEUERUNG -> PC ",
     " VERBINDUNG GEÄNDERT: NEU VERGLEICHEN!"},
    {" ALL ", " MARK ALL DIFFERENCES ",
     " PC -> CONTROL ", " MARKED PARAMETERS FROM PC -> CONTROL ",
     " CONTROL -> PC ", " MARKED PARAMETERS FROM CONTROL -> PC ",
     " LINK CHANGED: COMPARE AGAIN!"},
    {" TOUS ", " MARQUER TOUTES LES DIFFÉRENCES ",
     " PC (OP) -> CONTRÔLE ", " PARAMÈTRES MARQUÉS DU PC (OP) -> CONTRÔLE ",
     " CONTRÔLE -> PC (OP) ", " PARAMÈTRES MARQUÉS DU CONTRÔLE -> PC (OP) ",
     " LIAISON CHANGÉE : COMPARER À NOUVEAU !"},
    {" TUTTI ", " MARCARE TUTTE LE DIFFERENZE ",
     " PC -> PANNELLO ", " PARAMETRI MARCATI DA PC -> PANNELLO DI COMANDO ",
     " PANNELLO -> PC ", " PARAMETRI MARCATI DA PANNELLO DI COMANDO -> PC ",
     " COLLEGAMENTO CAMBIATO: RICONFRONTARE!"},
    {" TODOS ", " MARCAR TODAS LAS DIFERENCIAS ",
     " COMPUTADORA -> CONTROL ", " PARÁMETROS MARCADOS DE LA COMPUTADORA -> CONTROL ",
     " CONTROL -> COMPUTADORA ", " PARÁMETROS MARCADOS DEL CONTROL -> COMPUTADORA ",
     " CONEXIÓN CAMBIADA: ¡COMPARAR DE NUEVO!"},
};

// The language buttons keep their captions in every language.
const char* const kLanguageButton[5] = {"DEUTSCH", "ENGLISH", "FRANCAIS", "ITALIANO",
                                        "ESPANOL"};

// The tables are UTF-8 literals, so decoding them as UTF-8 keeps accented letters such as the É in
// "DONNÉES" intact in the QString.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Copies row lang - 1 into a four-entry list; a lang refused by IsLanguage gives an empty list,
// never an out-of-range row.
QStringList GridHeader(int lang) {
  if (!IsLanguage(lang)) return {};
  QStringList header;
  for (const char* text : kGridHeader[lang - 1]) header << U(text);
  return header;
}

// Same header as GridHeader, each entry encoded to code page 850 bytes; an invalid lang yields an
// empty list because GridHeader returns one.
QList<QByteArray> GridHeaderCp850(int lang) {
  QList<QByteArray> bytes;
  for (const QString& text : GridHeader(lang)) bytes << platform::EncodeCp850(text);
  return bytes;
}

// Braces fill OptionsTexts by position, so its member order must match the table's columns:
// caption, language frame, port frame.
OptionsTexts OptionsDialogTexts(int lang) {
  if (!IsLanguage(lang)) return {};
  const auto& t = kOptions[lang - 1];
  return {U(t[0]), U(t[1]), U(t[2])};
}

// Fixed design-time captions, the same whatever the language; the constructor uses them before a
// language is marked, and MarkLanguage replaces the frame titles.
OptionsTexts DesignOptionsTexts() {
  return {QStringLiteral("OPTIONEN"), QStringLiteral("SPRACHEINSTELLUNG"),
          QStringLiteral("RadioGroup2")};
}

// The seven columns go into AdapterTexts by position; the entries with %1 are later filled with
// the port number by the dialog.
AdapterTexts OptionsAdapterTexts(int lang) {
  if (!IsLanguage(lang)) return {};
  const auto& t = kAdapters[lang - 1];
  return {U(t[0]), U(t[1]), U(t[2]), U(t[3]), U(t[4]), U(t[5]), U(t[6])};
}

// Four entries by position: caption and the three choices; an invalid lang returns a default-built
// PrintTexts.
PrintTexts PrintDialogTexts(int lang) {
  if (!IsLanguage(lang)) return {};
  const auto& t = kPrint[lang - 1];
  return {U(t[0]), U(t[1]), U(t[2]), U(t[3])};
}

// Design names in the same order as a row of kPrint, independent of the language.
PrintTexts DesignPrintTexts() {
  return {QStringLiteral("Form4"), QStringLiteral("RadioButton1"),
          QStringLiteral("RadioButton2"), QStringLiteral("RadioButton3")};
}

// Design name of the frame around the print choices; no translated counterpart exists in kPrint.
QString DesignPrintFrame() { return QStringLiteral("RadioGroup1"); }

// An empty QString when IsLanguage refuses lang.
QString TransferCaption(int lang) {
  return IsLanguage(lang) ? U(kTransferCaption[lang - 1]) : QString();
}

// Always the German caption, matching row 0 of kTransferCaption.
QString DesignTransferCaption() { return U("DATENÜBERTRAGUNG"); }

// Spanish lacks the leading blank, so callers must not trim or rely on the blank's presence.
QString TransferStoppedText(int lang) {
  return IsLanguage(lang) ? U(kTransferStopped[lang - 1]) : QString();
}

// The singular row is used only when total is exactly 1, and the CountWord value picks written,
// read or compared as 0, 1, 2. Example: lang 2, read, done 1, total 1 gives "1 OF 1 PARAMETER
// READ"; total 0 or 5 takes the plural row.
QString TransferCountText(int lang, CountWord word, int done, int total) {
  if (!IsLanguage(lang)) return {};
  const char* text = kTransferCount[lang - 1][total == 1 ? 1 : 0][static_cast<int>(word)];
  return U(text).arg(done).arg(total);
}

// num is inserted as text, so the caller decides how the row number is formatted.
QString RowInFlightText(int lang, const QString& num) {
  return IsLanguage(lang) ? U(kRowInFlight[lang - 1]).arg(num) : QString();
}

// undecided picks the second sentence over the mismatch one, writes picks "nothing written" over
// "nothing stored", joined by one blank. Example: lang 2, false, true gives "CONTROL DOES NOT
// MATCH THE FILE (QM50/QM52)! NOTHING WRITTEN."
QString DialectMismatchText(int lang, bool undecided, bool writes) {
  if (!IsLanguage(lang)) return {};
  const char* const* t = kDialectMismatch[lang - 1];
  return U(t[undecided ? 1 : 0]) + QLatin1Char(' ') + U(t[writes ? 2 : 3]);
}

// The caption depends on which button lang names, not on the language in use, since every row is
// written in its own language.
QString LanguageButtonCaption(int lang) {
  return IsLanguage(lang) ? U(kLanguageButton[lang - 1]) : QString();
}

// Seven entries by position: the mark-all caption and hint, the two transfer captions each with
// its hint, then the recompare status line.
ApplyTexts CompareApplyTexts(int lang) {
  if (!IsLanguage(lang)) return {};
  const char* const* t = kApply[lang - 1];
  return {U(t[0]), U(t[1]), U(t[2]), U(t[3]), U(t[4]), U(t[5]), U(t[6])};
}

}  // namespace i18n
