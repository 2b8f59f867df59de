#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The plant view's texts in the five languages, by key, for the pages that parlix-cli serve
// answers; the words the program already has (NUM, VALUE, FUNCTION, MIN, MAX, DATE, WHO,
// COMMAND, POINT) are its own. Empty outside 1..5.
namespace i18n {

QList<QPair<QString, QString>> PlantTextsOf(int lang);

// The language of an Accept-Language header: the first of its tags (by weight) that is one
// of de, en, fr, it, es; 0 when none is.
int LanguageOfAcceptLanguage(const QString& header);

// "de", "en", "fr", "it", "es" for 1..5; empty otherwise. LanguageOfCode is its inverse (0: none).
QString LanguageCode(int lang);
int LanguageOfCode(const QString& code);

}  // namespace i18n
