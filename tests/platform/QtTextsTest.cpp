// Qt's own dialogs speak the chosen language: its file dialog's words and its names of keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>

#include "platform/ui/QtTexts.h"

namespace {

struct QtTextCase {
  const char* name;
  int lang;
  bool translated;
  const char* open;      // the file dialog's "Open"
  const char* lookIn;    // its "Look in:"
  const char* ctrlShiftF5;
};

void PrintTo(const QtTextCase& c, std::ostream* os) { *os << c.name; }
}  // namespace
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
namespace {

class QtTexts : public ::testing::TestWithParam<QtTextCase> {
 protected:
  void TearDown() override { UseQtTexts(0); }
};

TEST_P(QtTexts, FollowTheLanguage) {
  const QtTextCase& c = GetParam();
  EXPECT_EQ(UseQtTexts(c.lang), c.translated);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8(c.open));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn));
  EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5).toString(QKeySequence::NativeText),
            QString::fromUtf8(c.ctrlShiftF5));
  // An error's text stays as the system gives it, as every other error text does.
  EXPECT_EQ(QCoreApplication::translate("QIODevice", "Permission denied"), QString("Permission denied"));
}

const QtTextCase kQtTextCases[] = {
    {"German", 1, true, "Öffnen", "Suchen in:", "Strg+Umschalt+F5"},
    {"English", 2, true, "Open", "Look in:", "Ctrl+Shift+F5"},
    {"French", 3, true, "Ouvrir", "Voir dans :", "Ctrl+Maj+F5"},
    {"Italian", 4, true, "Apri", "Cerca in:", "Ctrl+Shift+F5"},
    {"Spanish", 5, true, "Abrir", "Ver en:", "Control+Mayúsculas+F5"},
    {"NoLanguage", 0, false, "Open", "Look in:", "Ctrl+Shift+F5"},
};
INSTANTIATE_TEST_SUITE_P(Languages, QtTexts, ::testing::ValuesIn(kQtTextCases),
                         [](const ::testing::TestParamInfo<QtTextCase>& info) { return std::string(info.param.name); });

}  // namespace
