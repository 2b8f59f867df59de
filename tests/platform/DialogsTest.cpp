#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QUrl>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "platform/ui/Dialogs.h"
#include "platform/ui/SideBar.h"
#include "support/DialogScript.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

TEST(Dialogs, GermanTitlesAndButtonsAnsweredByScript) {
  DialogScript script;
  script.pushButton(0);
  script.pushButton(1);
  script.pushButton(1);
  script.pushButton(0);
  script.pushButton(0);
  EXPECT_TRUE(dialogs::ConfirmOkCancel("Q1"));
  EXPECT_FALSE(dialogs::ConfirmOkCancel("Q2"));
  EXPECT_FALSE(dialogs::ConfirmYesNo("Q3"));
  dialogs::Warning("W", "second line");
  dialogs::Error("E");
  const auto& log = dialogs::Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].title, QString::fromUtf8("Bestätigung"));
  EXPECT_EQ(log[0].buttons, QStringList({"OK", "Abbrechen"}));
  EXPECT_EQ(log[2].buttons, QStringList({"&Ja", "&Nein"}));
  EXPECT_EQ(log[3].title, "Warnung");
  EXPECT_EQ(log[3].buttons, QStringList({"OK"}));
  EXPECT_EQ(log[3].detail, "second line");
  EXPECT_TRUE(log[4].detail.isEmpty());
  EXPECT_EQ(log[4].title, "Fehler");
  EXPECT_EQ(log[4].text, "E");
}

// ---- above every window of ours ----

namespace {

// A main window and, over it, one that stays on top (as the transfer window does).
struct TwoWindows {
  TwoWindows() : onTop(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    main.show();
    onTop.show();
    QApplication::setActiveWindow(&main);
  }
  QWidget main;
  QWidget onTop;
};

// Runs `look` on the box or dialog once it is on screen, then closes it with `result`.
void WhileShown(const std::function<void(QWidget*)>& look, int result = 0) {
  QTimer::singleShot(0, [=] {
    WaitUntil([] { return QApplication::activeModalWidget() != nullptr; });
    QWidget* shown = QApplication::activeModalWidget();
    // The focus is taken once the window is up.
    WaitUntil([shown] { return QApplication::activeWindow() == shown; }, 2000);
    look(shown);
    if (auto* dialog = qobject_cast<QDialog*>(shown)) dialog->done(result);
  });
}

}  // namespace

TEST(Dialogs, BoxOpensOverTheWindowThatStaysOnTopWithTheFocus) {
  TwoWindows windows;
  QWindow* seen = nullptr;
  bool seenOnTop = false, seenActive = false;
  WhileShown([&](QWidget* box) {
    seen = box->windowHandle()->transientParent();
    seenOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seenActive = QApplication::activeWindow() == box;
  });
  dialogs::Error("E");
  EXPECT_EQ(seen, windows.onTop.windowHandle());
  EXPECT_TRUE(seenOnTop);
  EXPECT_TRUE(seenActive);

  // With nothing on top, the box belongs to the active window and keeps the usual level.
  windows.onTop.hide();
  WhileShown([&](QWidget* box) {
    seen = box->windowHandle()->transientParent();
    seenOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
  dialogs::Warning("W");
  EXPECT_EQ(seen, windows.main.windowHandle());
  EXPECT_FALSE(seenOnTop);
}

// The splash ends itself after three seconds: a box that stood over it stays.
TEST(Dialogs, BoxOutlivesTheWindowItOpenedOver) {
  auto* splash = new QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
  splash->show();
  QPointer<QWidget> gone = splash;
  bool stayed = false;
  WhileShown([&](QWidget* box) {
    delete splash;
    stayed = box->isVisible();
  });
  dialogs::Error("E");
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(stayed);
}

TEST(Dialogs, ModalDialogRunsOnTheLevelOfTheWindowOnTopAndLeavesItsOwnAsItWas) {
  TwoWindows windows;
  QDialog dialog(&windows.main);
  bool seenOnTop = false, seenActive = false;
  WhileShown([&](QWidget* shown) {
    seenOnTop = shown == &dialog && shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    seenActive = QApplication::activeWindow() == &dialog;
  }, QDialog::Accepted);
  EXPECT_EQ(dialogs::RunModal(&dialog), QDialog::Accepted);
  EXPECT_TRUE(seenOnTop);
  EXPECT_TRUE(seenActive);
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Qt keeps one side bar for every program: a folder since removed is not offered, one that
// exists is, and what is no local folder is left to Qt.
TEST(Dialogs, TheFileDialogsSideBarOffersOnlyFoldersThatExist) {
  QTemporaryDir kept;
  const QUrl there = QUrl::fromLocalFile(kept.path());
  const QUrl gone = QUrl::fromLocalFile(kept.path() + "/vivozazi-gone");
  const QUrl file = QUrl::fromLocalFile(kept.filePath("a.par"));
  ASSERT_TRUE(PutFile(kept.filePath("a.par"), "x"));
  const QUrl remote("sftp://office.example/sets");
  EXPECT_EQ(dialogs::ExistingFolders({gone, there, file, remote}), (QList<QUrl>{there, remote}));
  EXPECT_TRUE(dialogs::ExistingFolders({}).isEmpty());
}

TEST(Dialogs, ScriptedRequestsNameTheWindowTheyOpenOver) {
  TwoWindows windows;
  DialogScript script;
  script.pushButton(0);
  script.pushPath("/x");
  dialogs::ConfirmOkCancel("Q");
  dialogs::OpenFileName(&windows.main, "/", "*");
  ASSERT_EQ(dialogs::Log().size(), 2u);
  for (const dialogs::Request& r : dialogs::Log()) {
    EXPECT_EQ(r.owner, &windows.onTop);
    EXPECT_TRUE(r.onTop);
  }
}

// ---- how a box lays out its text ----

namespace {

struct LinesCase {
  const char* name;
  const char* text;
  const char* shown;  // ~ stands for a blank that does not break
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class BoxLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(BoxLines, TwoQuestionsThatDoNotFitStandOnTwoWholeLines) {
  const LinesCase& c = GetParam();
  QFont font;
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  QString expected = QString::fromUtf8(c.shown);
  expected.replace(QLatin1Char('~'), QChar(0x00A0));
  EXPECT_EQ(dialogs::BoxLines(QString::fromUtf8(c.text), metrics, 500), expected);
}

const LinesCase kLines[] = {
    {"ShortQuitQuestionStaysOnOneLine", "PROGRAMM BEENDEN?    DATEI GESPEICHERT?",
     "PROGRAMM BEENDEN?    DATEI GESPEICHERT?"},
    {"SpanishQuestionAboutChanges",
     "PARÁMETROS MODIFICADOS NO ALMACENADOS: 3    ¿FINALIZAR PROGRAMA Y DESCARTAR LOS CAMBIOS?",
     "PARÁMETROS~MODIFICADOS~NO~ALMACENADOS:~3\n¿FINALIZAR~PROGRAMA~Y~DESCARTAR~LOS~CAMBIOS?"},
    {"GermanQuestionAboutChanges",
     "GEÄNDERTE PARAMETER NICHT GESPEICHERT: 1 + MEMO    PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?",
     "GEÄNDERTE~PARAMETER~NICHT~GESPEICHERT:~1~+~MEMO\nPROGRAMM~BEENDEN~UND~ÄNDERUNGEN~VERWERFEN?"},
    {"OneLongSentenceIsLeftToWrap",
     "A SENTENCE WITHOUT A GAP THAT IS FAR TOO LONG FOR ONE LINE OF THE BOX, SO IT WRAPS AS EVER",
     "A SENTENCE WITHOUT A GAP THAT IS FAR TOO LONG FOR ONE LINE OF THE BOX, SO IT WRAPS AS EVER"},
};
INSTANTIATE_TEST_SUITE_P(Texts, BoxLines, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

}  // namespace

// A narrow box is as wide as its title needs: the window manager would cut it otherwise.
TEST(Dialogs, ANarrowBoxHasRoomForItsTitle) {
  TwoWindows windows;
  int width = 0, needed = 0;
  WhileShown([&](QWidget* box) {
    width = box->width();
    QFont bold = box->font();
    bold.setBold(true);
    needed = QFontMetrics(bold).horizontalAdvance("Parlix PC Software") + 100;
  });
  dialogs::Error("E", "Parlix PC Software");
  EXPECT_GE(width, needed);
}

// A box whose text follows what goes on shows it afresh while it is up.
TEST(Dialogs, AFollowingTextIsShownAfreshWhileTheBoxIsUp) {
  TwoWindows windows;
  int count = 1;
  QString before, after;
  WhileShown([&](QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    before = label->text();
    count = 7;
    WaitUntil([&] { return label->text() != before; }, 3000);
    after = label->text();
  }, 1);
  EXPECT_FALSE(dialogs::ConfirmYesDefaultNo("GEÄNDERT: 1", [&] { return QStringLiteral("GEÄNDERT: %1").arg(count); }));
  EXPECT_EQ(before, QString::fromUtf8("GEÄNDERT: 1"));
  EXPECT_EQ(after, QString::fromUtf8("GEÄNDERT: 7"));
}
