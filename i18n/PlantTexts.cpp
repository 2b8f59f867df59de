// Texts of the plant view.
#include "i18n/PlantTexts.h"

#include <QStringList>
#include <algorithm>

#include "i18n/HistoryTexts.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"

namespace i18n {
namespace {

// Index is language - 1, so kCodes[0] is language 1. LanguageCode and LanguageOfCode both read
// this array, which keeps them inverse to each other.
const char* const kCodes[5] = {"de", "en", "fr", "it", "es"};

// One key with its text in each of the five languages, in the order of the language numbers.
struct Row {
  const char* key;
  const char* text[5];
};

// UTF-8; German, English, French, Italian, Spanish.
const Row kRows[] = {
    {"title", {"PARLIX ANLAGE", "PARLIX PLANT", "PARLIX ATELIER", "PARLIX IMPIANTO", "PARLIX PLANTA"}},
    {"hall", {"HALLE", "HALL", "HALL", "REPARTO", "NAVE"}},
    {"machine", {"MASCHINE", "MACHINE", "MACHINE", "MACCHINA", "MÁQUINA"}},
    {"machines", {"MASCHINEN", "MACHINES", "MACHINES", "MACCHINE", "MÁQUINAS"}},
    {"lastPoint", {"LETZTER PUNKT", "LAST POINT", "DERNIER POINT", "ULTIMO PUNTO", "ÚLTIMO PUNTO"}},
    {"drift", {"ABWEICHUNG VOM FREIGEGEBENEN SATZ", "DRIFT FROM THE APPROVED SET", "ÉCART DU JEU APPROUVÉ",
               "SCOSTAMENTO DAL SET APPROVATO", "DESVÍO DEL JUEGO APROBADO"}},
    {"driftShort", {"ABWEICHUNG", "DRIFT", "ÉCART", "SCOSTAMENTO", "DESVÍO"}},
    {"identical", {"IDENTISCH", "IDENTICAL", "IDENTIQUE", "IDENTICO", "IDÉNTICO"}},
    {"rowsDiffer", {"%1 ZEILEN", "%1 ROWS", "%1 LIGNES", "%1 RIGHE", "%1 FILAS"}},
    {"oneRowDiffers", {"1 ZEILE", "1 ROW", "1 LIGNE", "1 RIGA", "1 FILA"}},
    {"noApproved", {"KEIN FREIGEGEBENER SATZ", "NO APPROVED SET", "PAS DE JEU APPROUVÉ", "NESSUN SET APPROVATO",
                    "NINGÚN JUEGO APROBADO"}},
    {"unreadable", {"NICHT LESBAR", "UNREADABLE", "ILLISIBLE", "NON LEGGIBILE", "ILEGIBLE"}},
    {"lastRead", {"LETZTES LESEN", "LAST READ", "DERNIÈRE LECTURE", "ULTIMA LETTURA", "ÚLTIMA LECTURA"}},
    {"never", {"NIE", "NEVER", "JAMAIS", "MAI", "NUNCA"}},
    {"ago", {"VOR %1", "%1 AGO", "IL Y A %1", "%1 FA", "HACE %1"}},
    {"filter", {"FILTER", "FILTER", "FILTRE", "FILTRO", "FILTRO"}},
    {"allStates", {"ALLE", "ALL", "TOUS", "TUTTI", "TODOS"}},
    {"drifted", {"ABWEICHEND", "DRIFTED", "ÉCARTÉ", "SCOSTATO", "DESVIADO"}},
    {"state", {"ZUSTAND", "STATE", "ÉTAT", "STATO", "ESTADO"}},
    {"unreadableHistory", {"DIE HISTORIE KANN NICHT GELESEN WERDEN: %1", "THE HISTORY CANNOT BE READ: %1",
                           "L'HISTORIQUE NE PEUT PAS ÊTRE LU : %1", "LA CRONOLOGIA NON PUÒ ESSERE LETTA: %1",
                           "EL HISTORIAL NO SE PUEDE LEER: %1"}},
    {"noMachines", {"NOCH KEINE MASCHINE IN DER HISTORIE", "NO MACHINE IN THE HISTORY YET",
                    "PAS ENCORE DE MACHINE DANS L'HISTORIQUE", "ANCORA NESSUNA MACCHINA NELLA CRONOLOGIA",
                    "TODAVÍA NINGUNA MÁQUINA EN EL HISTORIAL"}},
    {"points", {"PUNKTE", "POINTS", "POINTS", "PUNTI", "PUNTOS"}},
    {"from", {"VON", "FROM", "DE", "DA", "DE"}},
    {"to", {"BIS", "TO", "À", "A", "A"}},
    {"compare", {"VERGLEICHEN", "COMPARE", "COMPARER", "CONFRONTARE", "COMPARAR"}},
    {"differingRows", {"ABWEICHENDE ZEILEN", "ROWS THAT DIFFER", "LIGNES QUI DIFFÈRENT", "RIGHE DIVERSE",
                       "FILAS QUE DIFIEREN"}},
    {"old", {"ALT", "OLD", "ANCIEN", "VECCHIO", "ANTERIOR"}},
    {"new", {"NEU", "NEW", "NOUVEAU", "NUOVO", "NUEVO"}},
    {"approved", {"FREIGEGEBEN", "APPROVED", "APPROUVÉ", "APPROVATO", "APROBADO"}},
    {"download", {"PARAMETERDATEI", "PARAMETER FILE", "FICHIER DE PARAMÈTRES", "FILE DI PARAMETRI",
                  "ARCHIVO DE PARÁMETROS"}},
    {"noDifference", {"KEINE ABWEICHUNG", "NO DIFFERENCE", "AUCUNE DIFFÉRENCE", "NESSUNA DIFFERENZA",
                      "NINGUNA DIFERENCIA"}},
    {"differs", {"WEICHT AB", "DIFFERS", "DIFFÈRE", "DIVERSO", "DIFIERE"}},
    {"lastChanged", {"ZULETZT GEÄNDERT", "LAST CHANGED", "DERNIÈRE MODIFICATION", "ULTIMA MODIFICA",
                     "ÚLTIMO CAMBIO"}},
    {"machinesDiffer", {"%1 VON %2 MASCHINEN WEICHEN AB", "%1 OF %2 MACHINES DIFFER", "%1 SUR %2 MACHINES DIFFÈRENT",
                        "%1 DI %2 MACCHINE SONO DIVERSE", "%1 DE %2 MÁQUINAS DIFIEREN"}},
    {"language", {"SPRACHE", "LANGUAGE", "LANGUE", "LINGUA", "IDIOMA"}},
    {"notFound", {"NICHT GEFUNDEN", "NOT FOUND", "INTROUVABLE", "NON TROVATO", "NO ENCONTRADO"}},
    {"noParameter", {"DIESE MASCHINE HAT DEN PARAMETER NICHT", "THIS MACHINE HAS NO SUCH PARAMETER",
                     "CETTE MACHINE N'A PAS CE PARAMÈTRE", "QUESTA MACCHINA NON HA QUESTO PARAMETRO",
                     "ESTA MÁQUINA NO TIENE ESE PARÁMETRO"}},
    {"readOnly", {"NUR LESEN: NICHTS HIER ERREICHT EINE STEUERUNG", "READ ONLY: NOTHING HERE REACHES A CONTROL",
                  "LECTURE SEULE : RIEN ICI N'ATTEINT UN CONTRÔLE",
                  "SOLO LETTURA: NULLA QUI RAGGIUNGE UN PANNELLO", "SOLO LECTURA: NADA AQUÍ LLEGA A UN CONTROL"}},
};

}  // namespace

// Gives one pair per kRows entry in table order, then twelve more whose texts come from TextsFor
// and HistoryTextsOf, so column and history words match what the rest of the program shows.
// Outside 1..5 the list stays empty.
QList<QPair<QString, QString>> PlantTextsOf(int lang) {
  QList<QPair<QString, QString>> texts;
  if (!IsLanguage(lang)) return texts;
  // Keys are ASCII and go through Latin-1. Texts go through UTF-8 because the table holds accented
  // letters, as in MÁQUINA, which another decoding would garble.
  for (const Row& row : kRows) texts.append({QLatin1String(row.key), QString::fromUtf8(row.text[lang - 1])});
  // TextsFor returns a reference to a static, so the reference stays valid through all the appends
  // below.
  const Texts& words = TextsFor(lang);
  const HistoryTexts history = HistoryTextsOf(lang);
  texts.append({QStringLiteral("num"), words.TxtNum});
  texts.append({QStringLiteral("value"), words.TxtValue});
  texts.append({QStringLiteral("function"), words.TxtFunction});
  texts.append({QStringLiteral("min"), words.TxtMin});
  texts.append({QStringLiteral("max"), words.TxtMax});
  texts.append({QStringLiteral("date"), words.TxtDate});
  texts.append({QStringLiteral("who"), history.who});
  texts.append({QStringLiteral("command"), history.command});
  texts.append({QStringLiteral("rows"), history.rows});
  texts.append({QStringLiteral("point"), history.point});
  texts.append({QStringLiteral("parameter"), history.parameter});
  texts.append({QStringLiteral("chartOf"), history.chartOf});
  return texts;
}

// Example: 4 gives "it"; 0 or 6 gives an empty QString.
QString LanguageCode(int lang) { return IsLanguage(lang) ? QLatin1String(kCodes[lang - 1]) : QString(); }

// Compares the whole string without regard to case: "DE" gives 1, but "de-CH" gives 0, so callers
// strip subtags first. The result is index + 1, or 0 when no code matches.
int LanguageOfCode(const QString& code) {
  for (int i = 0; i < 5; ++i)
    if (code.compare(QLatin1String(kCodes[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

// Each comma-separated tag keeps its primary subtag and its q weight (default 1.0). Example:
// "fr-CH;q=0.8, en;q=0.9, de" gives fr 0.8, en 0.9 and de 1.0. Sorted by weight this is de, en,
// fr, so the result is 1.
int LanguageOfAcceptLanguage(const QString& header) {
  struct Choice {
    double weight;
    int order;
    int lang;
  };
  QList<Choice> choices;
  // SkipEmptyParts drops the empty pieces of ",," or a trailing comma. Each remaining part, split
  // on ';', yields at least one field, so fields[0] below exists.
  const QStringList parts = header.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    const QStringList fields = parts[i].split(QLatin1Char(';'));
    // section takes the text before the first '-', so "en-GB" becomes "en". A wildcard "*" or an
    // unlisted language gives 0.
    const int lang = LanguageOfCode(fields[0].trimmed().section(QLatin1Char('-'), 0, 0));
    double weight = 1.0;
    for (const QString& f : fields.mid(1))
      if (f.trimmed().startsWith(QLatin1String("q="))) weight = f.trimmed().mid(2).toDouble();
    // Unsupported tags and weights of 0 or below are dropped; q=0 marks a language as not
    // acceptable.
    if (lang && weight > 0) choices.append({weight, i, lang});
  }
  // stable_sort keeps tags of equal weight in header order, so "it, es" (both 1.0) gives Italian.
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.weight > b.weight; });
  // No supported tag, or an empty header, gives 0.
  return choices.isEmpty() ? 0 : choices.first().lang;
}

}  // namespace i18n
