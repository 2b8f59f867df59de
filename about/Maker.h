#pragma once
#include <QString>

// The maker of the control: its name and contact data on the splash window, and the web
// addresses behind the two link buttons of the main window. The homepage lies under the
// reserved .example domain, so no real site is ever opened; the contact data are made up.
namespace maker {

inline QString CompanyName() { return QString::fromUtf8("ULVO Steuerungstechnik GmbH"); }
// Street, country letter and postcode with the town, telephone and fax.
inline QString PostalLine() {
  return QString::fromUtf8(
      "Nadelstraße 7, D-12345 Musterstadt, Tel.: 030 23125-100, Fax.: 030 23125-199");
}
inline QString ContactLine() {
  return QStringLiteral("E-mail: info@ulvo.example, Internet: www.ulvo.example");
}

// No trailing slash.
inline QString HomepageAddress() { return QStringLiteral("http://www.ulvo.example"); }
// The folder of new parameter files: blanks and all, not escaped, ending with a slash.
inline QString NewFilesAddress() {
  return HomepageAddress() + QStringLiteral("/PDF/Software/Parlix/Parameter Files - Origulvo/");
}
// The homepage button's caption, the same in every language.
inline QString HomepageCaption() { return QStringLiteral("WWW.ULVO.EXAMPLE"); }

}  // namespace maker
