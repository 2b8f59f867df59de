// Changed rows in a real main window: their marks and count, the question before they are
// thrown away, undo and redo, and the keyboard shortcuts of the toolbar.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include "MainWindowParamsFixture.h"
#include "params/EditState.h"
#include "print/ui/TForm4.h"
#include "support/ParamFixtures.h"

namespace {

const QByteArray kSet = Crlf({"AB 101 NADELPOSITION;   20;   10;   15", "AB .   ANTRIEB;     ;     ;",
                              "AB 111 DREHZAHL; 3000;    0; 2500", "AB 120 FADENSPANNUNG;  100;    0;   50",
                              "MX-2000 V1.3", "#", "k1", "", "k3", "k4", "#end", "%", "m", "%end"});
const QByteArray kOther = Crlf({"AB 201 ANDERE;  100;    0;    1", "QM52 V1.0", "#", "", "#end", "%", "%end"});

class EditStateWindow : public ParamWindowTest {
 protected:
  void SetUp() override {
    ParamWindowTest::SetUp();
    openSet("SET.PAR", kSet);
  }

  void undo() { press(Qt::Key_Z, Qt::ControlModifier); }
  // Row r's value and comment as a user gives them: typed, each field left with Enter.
  void edit(int r, const QString& value, const QString& comment = {}) {
    clickRow(r);
    clickInto(form->AktParWert);
    type(value);
    press(Qt::Key_Return);
    if (!comment.isNull()) {
      form->KundeParam->selectAll();
      type(comment);
    }
    press(Qt::Key_Return);
  }
  std::vector<int> marked() const {
    std::vector<int> rows;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
      if (form->StringGrid1->RowMarked(r)) rows.push_back(r);
    return rows;
  }
  QString count() const { return form->ChangedRows->isVisible() ? form->ChangedRows->text() : QString(); }
};

TEST_F(EditStateWindow, TwoEditedRowsAreMarkedAndCountedUntilStored) {
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(count(), QString());
  edit(1, "12");
  edit(4, "", "NEUE SPANNUNG");
  EXPECT_EQ(cell(1), "   12");
  EXPECT_EQ(marked(), (std::vector<int>{1, 4}));
  EXPECT_EQ(count(), QString::fromUtf8("* GEÄNDERT: 2"));
  // The mark is the colour and the sign; the cells' own texts stay.
  const QTableWidgetItem* number = form->StringGrid1->item(0, 0);
  EXPECT_EQ(number->background().color(), TStringGrid::kMarkColor);
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "101");
  // The file name gives way to the count.
  EXPECT_LE(form->AktFile->geometry().right(), form->ChangedRows->geometry().left());

  store(folder() + "STORED.PAR");
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(count(), QString());
  EXPECT_TRUE(FileBytes(folder() + "STORED.PAR").contains("AB 101 NADELPOSITION;   20;   10;   12"));
}

TEST_F(EditStateWindow, OpeningAnotherFileAsksAndOnlyYesDiscards) {
  edit(1, "12");
  edit(3, "2000", "GEDROSSELT");
  const Snapshot before = snapshot();
  const QString other = place("OTHER.PAR", kOther);

  // Nein, the default, keeps everything.
  script.pushPath(other);
  script.pushButton(1);
  form->SpeedButton6->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  const dialogs::Request& question = dialogs::Log()[1];
  EXPECT_EQ(question.text, QString::fromUtf8("GEÄNDERTE PARAMETER NICHT GESPEICHERT: 2    ÄNDERUNGEN VERWERFEN?"));
  EXPECT_EQ(question.buttons, (QStringList{"&Ja", "&Nein"}));
  EXPECT_EQ(question.defaultButton, 1);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));

  // Ja discards: the other file, no marks, nothing to undo.
  script.pushPath(other);
  script.pushButton(0);
  form->SpeedButton6->click();
  EXPECT_EQ(form->AktFile->text(), other);
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "201");
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(count(), QString());
  form->StringGrid1->setFocus();
  undo();
  EXPECT_EQ(cell(1), "    1");

  // Nothing changed: no question.
  dialogs::ClearLog();
  open(place("SET.PAR", kSet));
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].type, dialogs::Request::OpenFile);
}

TEST_F(EditStateWindow, UndoAndRedoTakeOneEditAtATime) {
  edit(1, "12");
  edit(3, "", "GEDROSSELT");
  form->StringGrid1->setFocus();

  undo();  // the comment
  EXPECT_EQ(form->Set.ParKommentar[3], QByteArray("k3"));
  EXPECT_EQ(marked(), std::vector<int>{1});
  undo();  // the value
  EXPECT_EQ(cell(1), "   15");
  EXPECT_EQ(form->Set.ParWert[1], QByteArray("   15"));
  EXPECT_EQ(marked(), std::vector<int>{});
  undo();  // nothing left
  EXPECT_EQ(cell(1), "   15");

  press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(cell(1), "   12");
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(form->Set.ParKommentar[3], QByteArray("GEDROSSELT"));
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));
  EXPECT_EQ(count(), QString::fromUtf8("* GEÄNDERT: 2"));

  // The edit strip shows the row as it is again.
  clickRow(3);
  EXPECT_EQ(form->KundeParam->text(), "GEDROSSELT");
  undo();
  EXPECT_EQ(form->KundeParam->text(), "k3");
}

TEST_F(EditStateWindow, TheFieldsAndTheMemoKeepTheirOwnUndo) {
  edit(1, "12");
  // Typing in the comment field: Ctrl+Z takes the typing back, not the set's step.
  clickRow(3);
  clickInto(form->KundeParam);
  type("X");
  undo();
  EXPECT_EQ(form->KundeParam->text(), "k3");
  EXPECT_EQ(cell(1), "   12");
  // With no typing left to take back, the same keys undo the set's step.
  undo();
  EXPECT_EQ(cell(1), "   15");

  clickInto(form->Memo);
  form->Memo->moveCursor(QTextCursor::End);
  type("Z");
  EXPECT_EQ(memoText(), "mZ");
  undo();
  EXPECT_EQ(memoText(), "m");
  EXPECT_EQ(cell(1), "   15");
  EXPECT_TRUE(form->Set.Edits.CanRedo()) << "the set's steps were left alone";
}

TEST_F(EditStateWindow, QuittingWithChangesAsksTheirQuestionWithoutThemThePartsOne) {
  edit(1, "12");
  script.pushButton(1);  // Nein
  EXPECT_FALSE(form->close());
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].text, QString::fromUtf8("GEÄNDERTE PARAMETER NICHT GESPEICHERT: 1    "
                                                       "PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?"));
  EXPECT_EQ(dialogs::Log()[0].defaultButton, 1);
  EXPECT_EQ(marked(), std::vector<int>{1});

  undo();
  dialogs::ClearLog();
  script.pushButton(1);  // Abbrechen
  EXPECT_FALSE(form->close());
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].text, QString("PROGRAMM BEENDEN?    DATEI GESPEICHERT?"));
  EXPECT_EQ(dialogs::Log()[0].buttons, (QStringList{"OK", "Abbrechen"}));

  press(Qt::Key_Y, Qt::ControlModifier);
  script.pushButton(0);  // Ja
  EXPECT_TRUE(form->close());
}

TEST_F(EditStateWindow, TheQuestionsAndTheCountFollowTheLanguage) {
  form->Config.Sprache = 5;  // as the options dialog leaves it
  edit(1, "12");
  EXPECT_EQ(count(), QString::fromUtf8("* MODIFICADOS: 1"));
  script.pushButton(1);
  EXPECT_FALSE(form->close());
  EXPECT_EQ(dialogs::Log().back().text,
            QString::fromUtf8("PARÁMETROS MODIFICADOS NO ALMACENADOS: 1    ¿FINALIZAR PROGRAMA Y DESCARTAR LOS CAMBIOS?"));
}

// Work still in hand on the way out, by closing the window or opening another file: a value
// still being typed is stored first and a memo typed counts as a change, so the question
// that keeps them by default comes; a value outside its limits keeps the program open.
struct WayOutCase {
  const char* name;
  const char* value;  // typed into row 3 (limits 0..3000), left in the field; null: none
  const char* memo;   // typed at the memo's end, left in the memo; null: none
  bool quit;          // the window's close, else opening another file
  std::vector<const char*> asked;
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class WayOut : public EditStateWindow, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOut, AsksBeforeAnythingTypedIsLost) {
  const WayOutCase& c = GetParam();
  if (c.memo) {
    clickInto(form->Memo);
    form->Memo->moveCursor(QTextCursor::End);
    type(QString::fromUtf8(c.memo));
  }
  if (c.value) {
    clickRow(3);
    clickInto(form->AktParWert);
    type(QString::fromUtf8(c.value));
  }
  const QString memoBefore = memoText();
  if (c.quit) {
    script.pushButton(1);  // Nein: keep (or the warning's only button)
    EXPECT_FALSE(form->close());
  } else {
    script.pushPath(place("OTHER.PAR", kOther));
    script.pushButton(1);
    form->SpeedButton6->click();
  }
  std::vector<QString> asked;
  for (const dialogs::Request& r : dialogs::Log())
    if (r.type == dialogs::Request::Message) asked.push_back(r.text);
  std::vector<QString> expected;
  for (const char* text : c.asked) expected.push_back(QString::fromUtf8(text));
  EXPECT_EQ(asked, expected);
  if (!dialogs::Log().empty() && dialogs::Log().back().buttons.size() == 2) {
    EXPECT_EQ(dialogs::Log().back().defaultButton, 1) << "the default keeps the work";
  }
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "101") << "the set stays";
  EXPECT_EQ(memoText(), memoBefore);
  if (c.value && std::string(c.value) == "2800") { EXPECT_EQ(cell(3), " 2800"); }
}

const WayOutCase kWayOutCases[] = {
    {"ValueTypedThenQuit", "2800", nullptr, true,
     {"GEÄNDERTE PARAMETER NICHT GESPEICHERT: 1    PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?"}},
    {"ValueOutsideItsLimitsThenQuit", "4800", nullptr, true, {" PARAMETERWERT UNZULÄSSIG"}},
    {"MemoTypedThenQuit", nullptr, " NEU", true,
     {"GEÄNDERTE PARAMETER NICHT GESPEICHERT: MEMO    PROGRAMM BEENDEN UND ÄNDERUNGEN VERWERFEN?"}},
    {"MemoTypedThenAnotherFileOpened", nullptr, " NEU", false,
     {"GEÄNDERTE PARAMETER NICHT GESPEICHERT: MEMO    ÄNDERUNGEN VERWERFEN?"}},
    {"ValueAndMemoThenAnotherFileOpened", "2800", " NEU", false,
     {"GEÄNDERTE PARAMETER NICHT GESPEICHERT: 1 + MEMO    ÄNDERUNGEN VERWERFEN?"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, WayOut, ::testing::ValuesIn(kWayOutCases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) { return std::string(info.param.name); });

// The memo is a change like a row: marked beside the count once typed, one undo step once
// left, no change once stored.
TEST_F(EditStateWindow, TheMemoIsMarkedUndoneAndStoredLikeARow) {
  clickInto(form->Memo);
  form->Memo->moveCursor(QTextCursor::End);
  type("X");
  EXPECT_EQ(count(), QString::fromUtf8("* GEÄNDERT: MEMO"));
  clickRow(1);
  edit(1, "12");
  EXPECT_EQ(count(), QString::fromUtf8("* GEÄNDERT: 1 + MEMO"));

  undo();  // the value
  EXPECT_EQ(memoText(), "mX");
  undo();  // the memo
  EXPECT_EQ(memoText(), "m");
  EXPECT_EQ(count(), QString());
  press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(memoText(), "mX");
  EXPECT_EQ(count(), QString::fromUtf8("* GEÄNDERT: MEMO"));

  store(folder() + "MEMO.PAR");
  EXPECT_EQ(count(), QString());
  EXPECT_TRUE(FileBytes(folder() + "MEMO.PAR").contains("\r\nmX\r\n%end"));
  script.pushButton(1);  // Abbrechen
  EXPECT_FALSE(form->close());
  EXPECT_EQ(dialogs::Log().back().text, QString("PROGRAMM BEENDEN?    DATEI GESPEICHERT?"));
}

// Ctrl+O, Ctrl+S and Ctrl+P do what the toolbar buttons do: the same dialogs, the same end.
TEST_F(EditStateWindow, ShortcutsDoWhatTheirButtonsDo) {
  auto* form4 = new TForm4(form->Config, form->Texts, form->Set, form.get());
  const auto asked = [](size_t i) {
    const dialogs::Request& r = dialogs::Log().at(i);
    return std::make_tuple(int(r.type), r.directory, r.filter);
  };
  // Ctrl+S while typing a value, as the button would be clicked then.
  clickRow(1);
  clickInto(form->AktParWert);
  script.pushPath(folder() + "KEYS.PAR");
  press(Qt::Key_S, Qt::ControlModifier);
  script.pushPath(folder() + "BUTTON.PAR");
  form->SpeedButton7->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[0].type, dialogs::Request::SaveFile);
  EXPECT_EQ(dialogs::Log()[1].type, dialogs::Request::SaveFile);
  // The button's dialog proposes the name the keys' dialog chose: one handler.
  EXPECT_EQ(dialogs::Log()[1].directory, folder() + "KEYS.PAR");
  EXPECT_EQ(FileBytes(folder() + "KEYS.PAR"), FileBytes(folder() + "BUTTON.PAR"));

  dialogs::ClearLog();
  form->StringGrid1->setFocus();
  script.pushPath(place("OTHER.PAR", kOther));
  press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "201");
  script.pushPath({});
  form->SpeedButton6->click();
  ASSERT_EQ(dialogs::Log().size(), 2u);
  EXPECT_EQ(dialogs::Log()[0].type, dialogs::Request::OpenFile);
  EXPECT_EQ(asked(0), asked(1));

  EXPECT_FALSE(form4->isVisible());
  press(Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(form4->isVisible());
}

}  // namespace
