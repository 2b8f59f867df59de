/*
 * Produces each page's HTML frame. The frame holds the language code, the escaped title, the page
 * name and subject as body data attributes, and the language's texts as JSON in a script element.
 * The page's script reads that element and fetches the data itself from the JSON routes.
 */
#include "web/PlantPage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "i18n/PlantTexts.h"

namespace web {
namespace {

// JSON inside a script element: no "<" can end the element or open a comment there.
QString JsonForScript(const QJsonObject& object) {
  QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
  text.replace(QLatin1Char('<'), QStringLiteral("\\u003c"))
      .replace(QLatin1Char('>'), QStringLiteral("\\u003e"))
      .replace(QLatin1Char('&'), QStringLiteral("\\u0026"));
  return text;
}

}  // namespace

// Maps each character on its own: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;. An existing
// "&amp;" is escaped again, to "&amp;amp;".
QString EscapeHtml(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      case '\'': out += QStringLiteral("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

// The title is the texts' "title" entry, prefixed by the subject when one is given: subject "M12"
// gives "M12 - " followed by that entry. Without a "title" key it stays empty. The same language
// code fills both %1 placeholders.
QByteArray PageHtml(const QString& page, const QString& subject, int lang) {
  QJsonObject texts;
  QString title;
  for (const auto& [key, text] : i18n::PlantTextsOf(lang)) {
    texts.insert(key, text);
    if (key == QLatin1String("title")) title = text;
  }
  if (!subject.isEmpty()) title = subject + QStringLiteral(" - ") + title;
  const QString html = QStringLiteral(
                           "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<title>%2</title>\n<link rel=\"stylesheet\" href=\"/static/plant.css\">\n"
                           "<script src=\"/static/chart.js\" defer></script>\n"
                           "<script src=\"/static/plant.js\" defer></script>\n</head>\n"
                           "<body data-page=\"%3\" data-subject=\"%4\" data-lang=\"%1\">\n"
                           "<script type=\"application/json\" id=\"texts\">%5</script>\n"
                           "<header id=\"top\"></header>\n<main id=\"main\"></main>\n</body>\n</html>\n")
                           .arg(i18n::LanguageCode(lang), EscapeHtml(title), EscapeHtml(page), EscapeHtml(subject),
                                JsonForScript(texts));
  return html.toUtf8();
}

}  // namespace web
