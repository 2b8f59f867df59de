#include "platform/ui/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool UseQtTexts(int lang) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const char* const codes[] = {"de", "en", "fr", "it", "es"};
  if (lang < 1 || lang > 5 || !QCoreApplication::instance()) return false;
  auto* translator = new QTranslator;
  if (!translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(codes[lang - 1])),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}
