#pragma once
#include <QByteArray>
#include <QString>

// The pages' markup: a small frame that names the page and carries the texts of one
// language; the script (plant.js) fills it from the JSON routes.
namespace web {

// Text for HTML: & < > " ' as character references.
QString EscapeHtml(const QString& text);

// page: "hall", "machine", "parameter"; subject: the machine's name or the parameter's
// number (empty for the hall).
QByteArray PageHtml(const QString& page, const QString& subject, int lang);

}  // namespace web
