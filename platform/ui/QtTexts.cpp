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
  explicit WindowTextsOnly(QObject* app) : QTranslator(app) { setObjectName(QLatin1String(kName)); }
  static constexpr const char* kName = "parlix-window-texts";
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
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // The texts in use belong to the application: the one its child holds.
  if (auto* installed = app->findChild<QTranslator*>(QLatin1String(WindowTextsOnly::kName), Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  const char* const codes[] = {"de", "en", "fr", "it", "es"};
  if (lang < 1 || lang > 5) return false;
  auto* translator = new WindowTextsOnly(app);
  if (!translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(codes[lang - 1])),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}
