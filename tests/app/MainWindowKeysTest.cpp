// Every toolbar and transfer button has a key that clicks it, from the grid as from a field
// being typed in; its tool tip shows the key under the hint.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/handlers/MainWindowGlue.h"
#include "support/MainWindowFixture.h"

namespace {

struct KeyCase {
  const char* name;
  QToolButton* TForm1::*button;
  QKeyCombination keys;
  const char* shown;  // the key as the tool tip names it: in Qt's German, as the window speaks
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ButtonKeys : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ButtonKeys, ClickTheirButtonAndStandInItsToolTip) {
  const KeyCase& c = GetParam();
  TForm1& f = make();
  f.show();
  QApplication::setActiveWindow(&f);
  // Only the click is counted here; what each click does is tested with its button.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  QToolButton* const all[] = {f.SpeedButton1, f.SpeedButton2, f.SpeedButton3, f.SpeedButton4,
                              f.SpeedButton5, f.SpeedButton6, f.SpeedButton7, f.SpeedButton8,
                              f.SpeedButton9, f.SpeedButton10, f.SpeedButton11, f.SpeedButton12};
  for (QToolButton* b : all) {
    QObject::disconnect(b, &QToolButton::clicked, nullptr, nullptr);
    spies.push_back(std::make_unique<QSignalSpy>(b, &QToolButton::clicked));
  }
  QToolButton* target = f.*c.button;
  for (QWidget* from : {static_cast<QWidget*>(f.StringGrid1), static_cast<QWidget*>(f.AktParWert)}) {
    from->setFocus();
    QTest::keyClick(from, c.keys.key(), c.keys.keyboardModifiers());
  }
  for (size_t i = 0; i < std::size(all); ++i)
    EXPECT_EQ(spies[i]->count(), all[i] == target ? 2 : 0) << all[i]->objectName().toStdString() << i;
  EXPECT_EQ(ShownToolTip(f, target), target->toolTip().trimmed() + "\n" + QString::fromUtf8(c.shown));
  EXPECT_FALSE(target->toolTip().contains(c.shown)) << "the hint stays the language's text";
}

const KeyCase kKeyCases[] = {
    {"OpenCtrlO", &TForm1::SpeedButton6, Qt::CTRL | Qt::Key_O, "Strg+O"},
    {"StoreCtrlS", &TForm1::SpeedButton7, Qt::CTRL | Qt::Key_S, "Strg+S"},
    {"PrintCtrlP", &TForm1::SpeedButton8, Qt::CTRL | Qt::Key_P, "Strg+P"},
    {"OptionsF8", &TForm1::SpeedButton9, QKeyCombination(Qt::Key_F8), "F8"},
    {"HomepageF1", &TForm1::SpeedButton10, QKeyCombination(Qt::Key_F1), "F1"},
    {"NewFilesShiftF1", &TForm1::SpeedButton11, Qt::SHIFT | Qt::Key_F1, "Umschalt+F1"},
    {"ReadSelectedF5", &TForm1::SpeedButton4, QKeyCombination(Qt::Key_F5), "F5"},
    {"ReadAllShiftF5", &TForm1::SpeedButton3, Qt::SHIFT | Qt::Key_F5, "Umschalt+F5"},
    {"WriteSelectedF6", &TForm1::SpeedButton2, QKeyCombination(Qt::Key_F6), "F6"},
    {"WriteAllShiftF6", &TForm1::SpeedButton1, Qt::SHIFT | Qt::Key_F6, "Umschalt+F6"},
    {"CompareF7", &TForm1::SpeedButton5, QKeyCombination(Qt::Key_F7), "F7"},
    {"HistoryCtrlH", &TForm1::SpeedButton12, Qt::CTRL | Qt::Key_H, "Strg+H"},
};
INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
