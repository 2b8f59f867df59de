// The two link buttons of the main window start xdg-open; the test's own xdg-open stands
// first on PATH and records what it was given.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "about/Maker.h"
#include "support/MainWindowFixture.h"
#include "support/PtyPort.h"
#include "support/TestRows.h"

namespace {

class WebLinks : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    oldPath_ = qgetenv("PATH");
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    WindowTest::TearDown();
  }

  // An xdg-open that writes its arguments, each ended by a NUL byte, then waits until the
  // test lets it go and says so. The arguments appear in one piece, by a rename.
  void installRecorder() {
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "d='%1'\n"
        "for a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$d/args.part\"\n"
        "mv \"$d/args.part\" \"$d/args\"\n"
        "i=0\n"
        "while [ ! -e \"$d/release\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
        ": > \"$d/done\"\n").arg(bin_.path());
    QFile f(bin_.filePath("xdg-open"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + oldPath_);
  }
  QString at(const char* name) const { return bin_.filePath(QString::fromLatin1(name)); }
  QStringList recorded() const {
    QByteArray bytes = FileBytes(at("args"));
    QStringList args;
    while (!bytes.isEmpty()) {
      const qsizetype end = bytes.indexOf('\0');
      if (end < 0) return {"<unterminated>"};
      args << QString::fromUtf8(bytes.left(end));
      bytes.remove(0, end + 1);
    }
    return args;
  }

  QTemporaryDir bin_;
  QByteArray oldPath_;
};

struct LinkRow : NamedRow {
  QToolButton* TForm1::*button;
  const char* address;
};

class WebLinksButton : public WebLinks, public testing::WithParamInterface<LinkRow> {};

TEST_P(WebLinksButton, HandsItsAddressToXdgOpenAsOneArgumentAndWaitsForNothing) {
  QToolButton* TForm1::*button = GetParam().button;
  const char* address = GetParam().address;
  TForm1& f = make();
  installRecorder();
  for (const char* name : {"args", "release", "done"}) QFile::remove(at(name));
  (f.*button)->click();
  // Back from the click while xdg-open is still waiting to be let go.
  EXPECT_FALSE(QFile::exists(at("done")));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(at("args")); }, 10000));
  EXPECT_EQ(recorded(), QStringList{QString::fromLatin1(address)});
  PutFile(at("release"), {});
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(at("done")); }, 10000));
  EXPECT_TRUE(dialogs::Log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , WebLinksButton,
    testing::Values(LinkRow{"Homepage", &TForm1::SpeedButton10, "http://www.ulvo.example"},
                    LinkRow{"NewFiles", &TForm1::SpeedButton11,
                            "http://www.ulvo.example/PDF/Software/Parlix/Parameter Files - Origulvo/"}),
    RowName());

TEST(WebLinkAddresses, TheNewFilesAreUnderTheHomepage) {
  EXPECT_EQ(maker::NewFilesAddress(), maker::HomepageAddress() +
                                          "/PDF/Software/Parlix/Parameter Files - Origulvo/");
}

TEST_F(WebLinks, WithoutXdgOpenNothingIsShownAndNothingChanges) {
  TForm1& f = make();
  qputenv("PATH", QFile::encodeName(bin_.path()));  // an empty folder
  const QString hint = f.SpeedButton10->toolTip();
  f.SpeedButton10->click();
  f.SpeedButton11->click();
  RunEventsFor(100);
  EXPECT_TRUE(dialogs::Log().empty());
  EXPECT_EQ(f.SpeedButton10->text(), "WWW.ULVO.EXAMPLE");
  EXPECT_EQ(f.SpeedButton10->toolTip(), hint);
  EXPECT_TRUE(f.Animation.Timer1->isActive());
}

// The caption is the maker's address in capitals, in every language.
TEST_F(WebLinks, HomepageCaptionIsTheAddressInCapitals) {
  TForm1& f = make();
  EXPECT_EQ(f.SpeedButton10->text(), maker::HomepageCaption());
  EXPECT_TRUE(maker::HomepageAddress().toUpper().endsWith(maker::HomepageCaption()));
  EXPECT_FALSE(maker::HomepageAddress().endsWith('/'));
  EXPECT_TRUE(maker::HomepageAddress().contains(".example"));
}

}  // namespace
