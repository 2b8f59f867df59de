// A parameter file dropped on the main window, wherever it lands, opens as the open button
// opens one; anything else dropped is left to the field it lands on.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "MainWindowParamsFixture.h"
#include "config/RecentFolders.h"
#include "support/ParamFixtures.h"

namespace {

// The set each drop test opens first; while it stays open the grid's first number cell shows 101,
// which is how the test tells that nothing else was opened.
const QByteArray kSet = Crlf({"AB 101 NADELPOSITION;   20;   10;   15", "AB 111 DREHZAHL; 3000;    0; 2500",
                              "MX-2000 V1.3", "#", "", "", "#end", "%", "m", "%end"});
// The file the drops carry; 201 in the grid's first number cell shows that it was opened.
const QByteArray kOther = Crlf({"AB 201 ANDERE;  100;    0;    1", "QM52 V1.0", "#", "", "#end", "%", "%end"});

// Where the drag events are sent: the grid's or the memo's viewport, the value field itself, or
// the window's Canvas beside the controls.
enum class Target { Grid, Memo, ValueField, Window };

// One drop: opened says whether the enter event is accepted as a copy and the drop then opens the
// file; asked lists the text of every dialog logged, in order.
struct DropCase {
  const char* name;
  Target target;
  QList<QUrl> urls;  // "OTHER.PAR" stands for that file in the folder of parameter files
  const char* typed;  // into the value field of row 2 before the drop; null: nothing
  bool opened;
  std::vector<const char*> asked;
};

// Lets gtest print a case by its name only.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drop : public ParamWindowTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Drop, OpensTheOneFileItCarries) {
  const DropCase& c = GetParam();
  open(place("SET.PAR", kSet));
  const QString other = place("OTHER.PAR", kOther);
  // Opening SET.PAR logged its own dialog; only what the typing and the drop ask is compared
  // below.
  dialogs::ClearLog();
  // The typed value is left in the field, not stored with Enter, so the drop has to store it first
  // and finds one changed row to ask about.
  if (c.typed) {
    clickRow(2);
    clickInto(form->AktParWert);
    QTest::keyClicks(form->AktParWert, c.typed);
  }
  // Grid and memo are scroll areas whose drag events arrive at their viewport, so that is where
  // they are sent.
  QWidget* target = c.target == Target::Grid         ? form->StringGrid1->viewport()
                    : c.target == Target::Memo       ? form->Memo->viewport()
                    : c.target == Target::ValueField ? static_cast<QWidget*>(form->AktParWert)
                                                     : form->Canvas;
  QMimeData data;
  QList<QUrl> urls;
  // The placeholder becomes the local file URL of the placed file; any other URL goes through
  // unchanged, so the web address stays non-local.
  for (const QUrl& u : c.urls) urls << (u.toString() == "OTHER.PAR" ? QUrl::fromLocalFile(other) : u);
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_EQ(enter.isAccepted() && enter.dropAction() == Qt::CopyAction, c.opened);
  if (c.opened) {
    // Queued before the drop but used only where the question comes; Nein keeps the changed set,
    // so nothing is opened.
    script.pushButton(1);  // Nein, where asked
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
  }
  std::vector<QString> asked, expected;
  for (const dialogs::Request& r : dialogs::Log()) asked.push_back(r.text);
  for (const char* text : c.asked) expected.push_back(QString::fromUtf8(text));
  EXPECT_EQ(asked, expected);
  // Example: OnAValueBeingTyped types 2800 and is asked, so 101 stays in the grid and row 2 shows
  // " 2800", padded to five characters.
  const bool changedKept = c.typed && !c.asked.empty();
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), c.opened && !changedKept ? "201" : "101");
  if (c.opened && !changedKept) { EXPECT_EQ(form->AktFile->text(), other); }
  if (changedKept) { EXPECT_EQ(form->StringGrid1->Cells(1, 2), QString(" 2800")); }
}

// Four single local files that open, a web address and two files that are refused.
const DropCase kDrops[] = {
    {"OnTheGrid", Target::Grid, {QUrl("OTHER.PAR")}, nullptr, true, {}},
    {"OnTheMemo", Target::Memo, {QUrl("OTHER.PAR")}, nullptr, true, {}},
    {"BesideTheControls", Target::Window, {QUrl("OTHER.PAR")}, nullptr, true, {}},
    {"OnAValueBeingTyped", Target::ValueField, {QUrl("OTHER.PAR")}, "2800", true,
     {"GEÄNDERTE PARAMETER NICHT GESPEICHERT: 1    ÄNDERUNGEN VERWERFEN?"}},
    {"AWebAddress", Target::Grid, {QUrl("http://www.ulvo.example/QM52.PAR")}, nullptr, false, {}},
    {"TwoFiles", Target::Grid, {QUrl("OTHER.PAR"), QUrl("OTHER.PAR")}, nullptr, false, {}},
};
// Names each instance after its case, so a failure shows which drop it was.
INSTANTIATE_TEST_SUITE_P(Cases, Drop, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// The file dialogs offer the folders last used, newest first, from run to run.
TEST_F(ParamWindowTest, TheFileDialogsOfferTheFoldersLastUsed) {
  // A folder outside the folder of parameter files, so two different folders get used.
  const QString elsewhere = root.path() + "/sets/";
  ASSERT_TRUE(PutFile(elsewhere + "SET.PAR", kSet));
  open(elsewhere + "SET.PAR");
  store(folder() + "COPY.PAR");
  // Storing into folder() after opening from elsewhere puts folder() first, newest first;
  // cleanPath drops the trailing slash the paths are built with.
  const QStringList expected{QDir::cleanPath(folder()), QDir::cleanPath(elsewhere)};
  EXPECT_EQ(config::RecentFolders(), expected);
  // An empty path answers the open dialog; only the request it logs is checked.
  script.pushPath({});
  form->SpeedButton6->click();
  EXPECT_EQ(dialogs::Log().back().type, dialogs::Request::OpenFile);
  EXPECT_EQ(dialogs::Log().back().recent, expected);
  EXPECT_EQ(dialogs::Log().back().directory, folder()) << "it starts in C:\\\\vivozazi\\\\ as ever";
}

}  // namespace
