// The print options dialog: its choices, its texts, and its OK button printing through the
// print dialog, answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "PdfText.h"
#include "PrintDialogAnswer.h"
#include "PrintTable.h"
#include "config/Settings.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "platform/ui/Dialogs.h"
#include "print/ui/TForm4.h"
#include "support/TestRows.h"

namespace {

// Builds the dialog over the shared table, which holds three rows with a comment on the first, in
// language 1 with print option 1. MainWindowInputs supplies the control, file and memo line that
// the printed first page is checked for.
class TForm4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.Sprache = 1;
    settings.DruckModus = 1;
    i18n::AssignStartSlots(texts, 1);
    FillTable(Rows(3, {1}));
    form = std::make_unique<TForm4>(settings, texts, PrintedSet());
    form->MainWindowInputs = [](print::PrintInputs& in) {
      in.control = "QM52 DEMO V2.10";
      in.file = "/tmp/QM52DEMO.PAR";
      in.memoLines = {"ERSTE MEMOZEILE"};
    };
  }
  void TearDown() override {
    // The form is reset before the shared table is emptied, so the next test starts from a fresh
    // form and an empty set.
    form.reset();
    ClearTable();
  }

  // Returns the one checked choice, or null when none is checked. A second checked choice fails
  // the test rather than passing unnoticed.
  QRadioButton* marked() const {
    QRadioButton* m = nullptr;
    for (QRadioButton* b : {form->RadioButton1, form->RadioButton2, form->RadioButton3})
      if (b->isChecked()) {
        EXPECT_EQ(m, nullptr) << "two choices marked";
        m = b;
      }
    return m;
  }
  // The print dialog that OK opens is answered by a PrintDialogAnswer, which the caller must
  // create before calling this.
  void showAndPrint() {
    form->show();
    form->Button1->click();
  }

  QTemporaryDir dir;
  // dir is declared before pdf, so it already exists when this initializer asks it for a path.
  QString pdf = dir.filePath("liste.pdf");
  config::Settings settings;
  i18n::Texts texts;
  std::unique_ptr<TForm4> form;
};

TEST_F(TForm4Test, ControlsStandAtTheirDesignPlaces) {
  // The minimum and maximum sizes are shown only on failure, to tell whether size limits moved the
  // form off its design size.
  EXPECT_EQ(form->geometry(), QRect(366, 203, 250, 230))
      << form->minimumWidth() << "x" << form->minimumHeight() << " " << form->maximumWidth() << "x" << form->maximumHeight();
  EXPECT_EQ(form->RadioGroup1->geometry(), QRect(32, 24, 185, 145));
  EXPECT_EQ(form->RadioButton1->geometry(), QRect(40, 64, 113, 17));
  EXPECT_EQ(form->RadioButton2->geometry(), QRect(40, 96, 113, 17));
  EXPECT_EQ(form->RadioButton3->geometry(), QRect(40, 128, 113, 17));
  EXPECT_EQ(form->Button1->geometry(), QRect(88, 192, 75, 25));
  EXPECT_EQ(form->Button1->text(), "OK");
  // Siblings on the form, not children of the frame.
  EXPECT_EQ(form->RadioButton1->parentWidget(), form->RadioGroup1->parentWidget());
  EXPECT_EQ(form->windowTitle(), "Form4");
  EXPECT_EQ(form->RadioGroup1->title(), "RadioGroup1");
  EXPECT_EQ(form->RadioButton3->text(), "RadioButton3");
  form->show();
  EXPECT_FALSE(form->isModal());
}

TEST_F(TForm4Test, ActivationMarksTheChoiceOfThePrintOption) {
  // Mode 0 marks the second choice, 1 the first and 2 the third. Modes 3 and -1 mark none, and the
  // last 1 checks that a choice is marked again after none was.
  const std::pair<int, QRadioButton*> cases[] = {{0, form->RadioButton2}, {1, form->RadioButton1},
                                                  {2, form->RadioButton3}, {3, nullptr},
                                                  {-1, nullptr}, {1, form->RadioButton1}};
  for (const auto& [mode, button] : cases) {
    SCOPED_TRACE(mode);
    settings.DruckModus = mode;
    form->FormActivate();
    EXPECT_EQ(marked(), button);
    // Activation only reads the option: even 3 and -1 stay as set.
    EXPECT_EQ(settings.DruckModus, mode);
  }
}

// Showing and activating the window runs the same activation: mode 2 marks the third choice and
// language 2 gives the title "PRINT".
TEST_F(TForm4Test, ShowingTheWindowActivatesIt) {
  settings.DruckModus = 2;
  settings.Sprache = 2;
  i18n::AssignStartSlots(texts, 2);
  form->show();
  QApplication::setActiveWindow(form.get());
  EXPECT_EQ(marked(), form->RadioButton3);
  EXPECT_EQ(form->windowTitle(), "PRINT");
}

class TForm4InEachLanguage : public TForm4Test, public testing::WithParamInterface<int> {};

TEST_P(TForm4InEachLanguage, ActivationPutsTheTextsOfTheLanguage) {
  const int lang = GetParam();
  settings.Sprache = lang;
  i18n::AssignStartSlots(texts, lang);
  form->FormActivate();
  const i18n::PrintTexts t = i18n::PrintDialogTexts(lang);
  EXPECT_EQ(form->windowTitle(), t.caption);
  EXPECT_EQ(form->RadioGroup1->title(), texts.TxtParamList);
  EXPECT_EQ(form->RadioButton1->text(), t.withMemo);
  EXPECT_EQ(form->RadioButton2->text(), t.withoutMemo);
  EXPECT_EQ(form->RadioButton3->text(), t.memoOnly);
}

// Range(1, 6) runs languages 1 to 5, each named by LanguageName.
INSTANTIATE_TEST_SUITE_P(, TForm4InEachLanguage, testing::Range(1, 6), LanguageName());

TEST_F(TForm4Test, ActivationTakesTheFrameAsItStandsAndNoLanguageOutsideOneToFive) {
  settings.Sprache = 5;
  i18n::AssignStartSlots(texts, 5);
  form->FormActivate();
  EXPECT_EQ(form->windowTitle(), "IMPRIMIR");
  EXPECT_EQ(form->RadioButton3->text(), QString::fromUtf8("SÓLO APUNTE"));
  // The frame follows the slot as it stands at the activation.
  texts.TxtParamList = "LISTA";
  form->FormActivate();
  EXPECT_EQ(form->RadioGroup1->title(), "LISTA");
  // Outside 1..5 nothing changes.
  settings.Sprache = 6;
  // Language 6 leaves the Spanish title from language 5 in place.
  form->FormActivate();
  EXPECT_EQ(form->windowTitle(), "IMPRIMIR");
}

TEST_F(TForm4Test, ChoicesSetThePrintOption) {
  form->show();
  // The order shows each click moving the mark off the previous choice: the third sets 2, the
  // second 0, the first 1.
  const std::pair<QRadioButton*, int> clicks[] = {
      {form->RadioButton3, 2}, {form->RadioButton2, 0}, {form->RadioButton1, 1}};
  for (const auto& [button, mode] : clicks) {
    button->click();
    EXPECT_EQ(settings.DruckModus, mode);
    EXPECT_EQ(marked(), button);
  }
}

TEST_F(TForm4Test, CloseBoxHidesTheDialog) {
  form->show();
  form->RadioButton3->click();
  form->close();
  EXPECT_TRUE(form->isHidden());
  // Closing keeps the choice made before it.
  EXPECT_EQ(settings.DruckModus, 2);
}

TEST_F(TForm4Test, WithoutAFileNothingIsPrinted) {
  // With no file loaded, OK shows only the error box and opens no print dialog, writes no file and
  // still hides the form.
  PrintedSet().FileLoaded = false;
  PrintDialogAnswer answer(pdf, QDialog::Accepted);
  showAndPrint();
  const auto boxes = answer.requests(dialogs::Request::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Fehler");
  EXPECT_EQ(boxes[0].text, "KEINE DATEI GELADEN!");
  EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
  EXPECT_TRUE(answer.requests(dialogs::Request::Modal).empty());
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(form->isHidden());
}

TEST_F(TForm4Test, CancelledPrintDialogPrintsNothing) {
  // A rejected print dialog is asked once and writes nothing, with no error box.
  PrintDialogAnswer answer(pdf, QDialog::Rejected);
  showAndPrint();
  EXPECT_EQ(answer.requests(dialogs::Request::Modal).size(), 1u);
  EXPECT_TRUE(answer.requests(dialogs::Request::Message).empty());
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(form->isHidden());
}

// Return prints, with the focus on OK or on a choice, as a click on OK does.
TEST_F(TForm4Test, ReturnPrints) {
  for (QWidget* focus : std::initializer_list<QWidget*>{form->Button1, form->RadioButton2}) {
    SCOPED_TRACE(focus->metaObject()->className());
    // A fresh rejecting answer each round means the requests counted are only those of that round,
    // and no file is written.
    PrintDialogAnswer answer(pdf, QDialog::Rejected);
    form->show();
    QApplication::setActiveWindow(form.get());
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(answer.requests(dialogs::Request::Modal).size(), 1u);
    EXPECT_TRUE(form->isHidden());
  }
}

struct PrintModeRow : NamedRow {
  // The expected page count goes with each mode.
  int mode;  // DruckModus
  int pages;
};

class TForm4Ok : public TForm4Test, public testing::WithParamInterface<PrintModeRow> {};

TEST_P(TForm4Ok, PrintsTheListInTheChosenOption) {
  const int mode = GetParam().mode, pages = GetParam().pages;
  // Removing the file first keeps a PDF from an earlier instance from passing this one.
  QFile::remove(pdf);
  settings.DruckModus = mode;
  PrintDialogAnswer answer(pdf, QDialog::Accepted);
  showAndPrint();
  EXPECT_TRUE(answer.requests(dialogs::Request::Message).empty());
  EXPECT_TRUE(form->isHidden());
  // Printing must not leave a busy cursor behind.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  const PdfText text = ReadPdf(pdf);
  ASSERT_EQ(text.pages, pages);
  const QString first = text.pageText(0);
  EXPECT_TRUE(first.contains("PARAMETERLISTE"));
  EXPECT_TRUE(first.contains("QM52 DEMO V2.10"));
  EXPECT_TRUE(first.contains("/tmp/QM52DEMO.PAR"));
  // The memo line is printed in every mode but 0.
  EXPECT_EQ(first.contains("ERSTE MEMOZEILE"), mode != 0);
  if (pages == 2) {
    // The second page holds the comment of row 1, from Rows(3, {1}).
    EXPECT_TRUE(text.pageText(1).contains("KOMMENTAR 1"));
  }
}

INSTANTIATE_TEST_SUITE_P(, TForm4Ok,
                         testing::Values(PrintModeRow{"WithMemo", 1, 2}, PrintModeRow{"MemoOnly", 2, 1},
                                         PrintModeRow{"WithoutMemo", 0, 2}),
                         RowName());

TEST_F(TForm4Test, PdfThatCannotBeWrittenIsReportedInTheErrorBox) {
  // The subdirectory is never created, so the PDF cannot be written and its path and the system's
  // reason go to the error box.
  const QString path = dir.filePath("fehlt/liste.pdf");
  PrintDialogAnswer answer(path, QDialog::Accepted);
  showAndPrint();
  const auto boxes = answer.requests(dialogs::Request::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Parlix PC Software");
  EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("No such file or directory"));
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The program goes on: the next attempt prints.
  PrintDialogAnswer again(pdf, QDialog::Accepted);
  showAndPrint();
  EXPECT_EQ(ReadPdf(pdf).pages, 2);
}

}  // namespace
