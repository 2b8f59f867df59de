// The texts about changed rows in the five languages, in the manner of the message slots:
// upper case, the two questions of a box four blanks apart.
#include "i18n/LanguageTables.h"

namespace i18n {
namespace {

// Count, question before an open, question before the end; UTF-8, indexed by language - 1.
const char* const kChangedRows[5][3] = {
    {"* GEÄNDERT: %1",
     "GEÄNDERTE PARAMETER NICHT GESPEICHERT: %1    ÄNDERUNGEN VERWERFEN?",
     "GEÄNDERTE PARAMETER NICHT GESPEICHERT: %1    PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?"},
    {"* CHANGED: %1",
     "CHANGED PARAMETERS NOT STORED: %1    DISCARD CHANGES?",
     "CHANGED PARAMETERS NOT STORED: %1    QUIT PROGRAM AND DISCARD CHANGES?"},
    {"* MODIFIÉS: %1",
     "PARAMÈTRES MODIFIÉS NON MÉMORISÉS: %1    ABANDONNER LES MODIFICATIONS?",
     "PARAMÈTRES MODIFIÉS NON MÉMORISÉS: %1    TERMINER PROGRAMME ET ABANDONNER LES MODIFICATIONS?"},
    {"* MODIFICATI: %1",
     "PARAMETRI MODIFICATI NON MEMORIZZATI: %1    SCARTARE LE MODIFICHE?",
     "PARAMETRI MODIFICATI NON MEMORIZZATI: %1    ABBANDONARE PROGRAMMA E SCARTARE LE MODIFICHE?"},
    {"* MODIFICADOS: %1",
     "PARÁMETROS MODIFICADOS NO ALMACENADOS: %1    ¿DESCARTAR LOS CAMBIOS?",
     "PARÁMETROS MODIFICADOS NO ALMACENADOS: %1    ¿FINALIZAR PROGRAMA Y DESCARTAR LOS CAMBIOS?"},
};

}  // namespace

ChangedRowsTexts ChangedRowsTextsOf(int lang) {
  if (!IsLanguage(lang)) return {};
  const char* const* t = kChangedRows[lang - 1];
  return {QString::fromUtf8(t[0]), QString::fromUtf8(t[1]), QString::fromUtf8(t[2])};
}

}  // namespace i18n
