// The main window's print button and a whole print job from an opened file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "PdfText.h"
#include "PrintDialogAnswer.h"
#include "platform/DataRoot.h"
#include "print/ui/TForm4.h"
#include "support/MainWindowFixture.h"

namespace {

// Fixture that writes the configuration bytes before building the main window, then adds a print
// dialog parented to that window so its print button has a dialog to show.
class MainWindowPrintTest : public WindowTest {
 protected:
  // The dialog takes the window's Config, Texts and Set, so it can only be made after make(); the
  // window is shown and activated so the button clicks below act on a visible window.
  TForm1& makeWithPrintDialog(const QByteArray& cfg) {
    writeCfg(cfg);
    TForm1& f = make();
    printDialog = new TForm4(f.Config, f.Texts, f.Set, &f);
    f.show();
    QApplication::setActiveWindow(&f);
    return f;
  }
  TForm4* printDialog = nullptr;
};

// The two tests differ only in the third configuration line; with this one the dialog opens with
// RadioButton3 checked and German texts. No active modal widget and an enabled main window show
// that the open dialog leaves the main window usable.
TEST_F(MainWindowPrintTest, PrintButtonShowsTheDialogWithoutBlockingTheWindow) {
  TForm1& f = makeWithPrintDialog("1\r\n1\r\n2\r\n");
  ASSERT_TRUE(printDialog);
  EXPECT_TRUE(printDialog->isHidden());
  f.SpeedButton8->click();
  EXPECT_TRUE(printDialog->isVisible());
  EXPECT_FALSE(printDialog->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QApplication::setActiveWindow(printDialog);
  EXPECT_TRUE(printDialog->RadioButton3->isChecked());
  EXPECT_EQ(printDialog->windowTitle(), "DRUCKEN");
  EXPECT_EQ(printDialog->RadioGroup1->title(), "PARAMETERLISTE");
  EXPECT_EQ(printDialog->RadioButton1->text(), "MIT MEMO");
  EXPECT_TRUE(f.isEnabled());
}

TEST_F(MainWindowPrintTest, PrintsTheOpenedFileWithTheMemoAsItStands) {
  TForm1& f = makeWithPrintDialog("1\r\n1\r\n1\r\n");
  QFile demo(PARLIX_DEMO_FILE);
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QString path = platform::HostPath("C:\\vivozazi\\") + "QM52DEMO.PAR";
  ASSERT_TRUE(PutFile(path, demo.readAll()));
  // The queued path answers the open button's file dialog, so the copied demo file is the one that
  // gets loaded.
  script.pushPath(path);
  f.SpeedButton6->click();
  ASSERT_TRUE(form->Set.FileLoaded);
  // Added after loading, so the printout must carry the memo as it stands in the editor, not as it
  // was read from the file.
  f.Memo->appendPlainText(QString::fromUtf8("NACHTRAG: NADEL GEWECHSELT AM MÄRZ"));

  f.SpeedButton8->click();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("liste.pdf");
  // Installed before Button1 is clicked, so the print dialog it raises is accepted and prints into
  // the temporary PDF; an empty Message log then means no error box appeared.
  PrintDialogAnswer answer(pdf, QDialog::Accepted);
  printDialog->Button1->click();
  EXPECT_TRUE(answer.requests(dialogs::Request::Message).empty());
  EXPECT_TRUE(printDialog->isHidden());

  const PdfText text = ReadPdf(pdf);
  ASSERT_GE(text.pages, 2);
  const QString first = text.pageText(0);
  ASSERT_FALSE(f.StartZeit.isEmpty());
  EXPECT_TRUE(first.contains(f.StartZeit)) << first.toStdString();
  EXPECT_TRUE(first.contains(f.Control->text())) << first.toStdString();
  EXPECT_TRUE(first.contains(path)) << first.toStdString();
  EXPECT_TRUE(first.contains(QString::fromUtf8("DEMO-PARAMETERSATZ FÜR DEN SIMULIERTEN NÄHANTRIEB")));
  EXPECT_TRUE(first.contains(QString::fromUtf8("NACHTRAG: NADEL GEWECHSELT AM MÄRZ")));
  EXPECT_TRUE(text.pageText(1).contains("MAXIMALDREHZAHL"));
}

}  // namespace
