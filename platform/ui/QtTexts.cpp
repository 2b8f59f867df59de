#include "platform/ui/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSet>
#include <QTranslator>

namespace {

// Only what the user sees of Qt's own windows is translated: its file and print dialogs,
// the fields' context menus and the names of keys. The texts of Qt's errors (a file that
// cannot be written, ...) stay as the system gives them, as every other error text does.
class WindowTextsOnly : public QTranslator {
 public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    static const QSet<QByteArray> kShown = {
        "QFileDialog",       "QFileSystemModel",  "QSidebar",          "QPlatformTheme",
        "QDialogButtonBox",  "QShortcut",         "QLineEdit",         "QWidgetTextControl",
        "QScrollBar",        "QPrintDialog",      "QAbstractPrintDialog", "QPrintPropertiesDialog",
        "QPrintPropertiesWidget", "QPrintSettingsOutput", "QPrintWidget", "QUnixPrintWidget",
        "QPageSetupDialog",  "QPageSetupWidget",  "QPrintPreviewDialog", "QPageSize",
        "QCupsJobWidget",    "QPPDOptionsModel",
    };
    if (!context || !kShown.contains(QByteArray(context))) return {};
    return QTranslator::translate(context, sourceText, disambiguation, n);
  }
};

}  // namespace

bool UseQtTexts(int lang) {
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const char* const codes[] = {"de", "en", "fr", "it", "es"};
  if (lang < 1 || lang > 5 || !QCoreApplication::instance()) return false;
  auto* translator = new WindowTextsOnly;
  if (!translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(codes[lang - 1])),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}
