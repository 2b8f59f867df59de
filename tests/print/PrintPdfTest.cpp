// The painter on a real PDF, read back with pdftotext: positions, pages, characters.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>

#include "PdfText.h"
#include "PrintTable.h"
#include "config/Settings.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "params/MemoText.h"
#include "params/ParamFile.h"
#include "platform/Cp850.h"
#include "print/PrintLayout.h"
#include "print/ui/PrintPainter.h"

namespace {

void UsePdf(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));
}

class PrintPdfTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearTable(); }

  // Prints the pages as the print button does, to a PDF file, and reads it back.
  PdfText Print(const std::vector<print::PrintPage>& pages) {
    QPrinter printer(QPrinter::HighResolution);
    UsePdf(printer, pdf);
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Point);
    left = m.left();
    top = m.top();
    QString reason;
    EXPECT_TRUE(print::PrintPages(pages, printer, &reason)) << reason.toStdString();
    return ReadPdf(pdf);
  }
  // Page units (0.1 mm from the printable area) in the points pdftotext reports.
  double X(int units) const { return left + units * 72.0 / 254; }
  double Y(int units) const { return top + units * 72.0 / 254; }

  print::PrintInputs Inputs(int lang, int mode) {
    i18n::Texts texts;
    i18n::AssignStartSlots(texts, lang);
    print::PrintInputs in = print::SharedPrintInputs(config::Settings(), texts);
    in.mode = mode;
    in.startTime = "14:03:59";
    in.control = "QM52 DEMO V2.10";
    in.file = "/home/technik/.local/share/parlix/drive_c/vivozazi/QM52DEMO.PAR";
    in.logo = ":/pictures/logo.svg";
    in.set = &PrintedSet();
    return in;
  }

  // The demo set as the open button leaves it: table filled, memo lines decoded.
  QStringList LoadDemo() {
    QFile f(PARLIX_DEMO_FILE);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    ParamFile file;
    EXPECT_TRUE(ReadParamFile(f.readAll(), &file));
    ClearTable();
    PrintedSet().TakeOver(file);
    QStringList memo;
    for (const QByteArray& line : file.memo) memo << MemoLineToText(line);
    return memo;
  }

  QTemporaryDir dir;
  QString pdf = dir.filePath("liste.pdf");
  double left = 0, top = 0;
};

TEST_F(PrintPdfTest, TextsStandWhereTheLayoutPutsThem) {
  FillTable(Rows(3, {2}));
  const PdfText text = Print(print::LayOutPrintout(Inputs(1, 1), print::PrintTextWidth()));
  ASSERT_EQ(text.pages, 2);
  struct Where { int page; const char* word; int x, y; };
  // The top of a word's box is the top of its text cell.
  for (const Where& w : {Where{0, "PARAMETERLISTE", 800, 104}, Where{0, "DATUM:", 200, 284},
                         Where{0, "SEITE:", 1650, 284}, Where{0, "14:03:59", 650, 284},
                         Where{0, "MEMO:", 200, 584}, Where{1, "PARAMETERLISTE", 830, 80},
                         Where{1, "NUM", 170, 180}, Where{1, "MAX", 1800, 180},
                         Where{1, "101", 170, 280}, Where{1, "KOMMENTAR", 500, 330},
                         Where{1, "FUNKTION", 500, 180}}) {
    SCOPED_TRACE(w.word);
    const PdfWord* found = text.find(w.page, w.word);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->xMin, X(w.x), 1.5);
    EXPECT_NEAR(found->yMin, Y(w.y), 1.5);
  }
  // Cell heights: 7 mm for the title, 5 mm for the header, 4 mm for the table.
  const PdfWord* title = text.find(0, "PARAMETERLISTE");
  EXPECT_NEAR(title->yMax - title->yMin, 70 * 72.0 / 254, 1.0);
  const PdfWord* num = text.find(1, "101");
  EXPECT_NEAR(num->yMax - num->yMin, 40 * 72.0 / 254, 1.0);
  EXPECT_TRUE(text.pageText(0).contains("SEITE: 1"));
  EXPECT_TRUE(text.pageText(1).contains("SEITE: 2"));
}

TEST_F(PrintPdfTest, DemoSetListsEveryEntryWithItsCharacters) {
  const QStringList memo = LoadDemo();
  print::PrintInputs in = Inputs(1, 1);
  in.memoLines = memo;
  const auto pages = print::LayOutPrintout(in, print::PrintTextWidth());
  const PdfText text = Print(pages);
  // PARLIX_KEEP_PRINTOUT=<file> keeps the list for a person to look at (docs/).
  const QString keep = qEnvironmentVariable("PARLIX_KEEP_PRINTOUT");
  if (!keep.isEmpty()) {
    QFile::remove(keep);
    EXPECT_TRUE(QFile::copy(pdf, keep));
  }
  ASSERT_EQ(text.pages, static_cast<int>(pages.size()));
  EXPECT_TRUE(text.pageText(0).contains(QString::fromUtf8("DEMO-PARAMETERSATZ FÜR DEN")));
  EXPECT_TRUE(text.pageText(0).contains("QM52 DEMO V2.10"));

  // The number column of the table pages, in order, holds every entry that has a number.
  QStringList printed, wanted;
  for (int p = 1; p < text.pages; ++p)
    for (const PdfWord& w : text.onPage(p))
      if (std::abs(w.xMin - X(170)) < 1.5 && w.yMin > Y(270)) printed << w.text;
  PrintedSet().ForEachEntry([&](int i) {
    const QString num = platform::DecodeCp850(PrintedSet().ParNum[i]).trimmed();
    if (num != ".") wanted << num;
  });
  printed.removeAll(".");
  EXPECT_EQ(printed, wanted);
  EXPECT_FALSE(wanted.isEmpty());

  QString all;
  for (int p = 0; p < text.pages; ++p) all += text.pageText(p) + ' ';
  EXPECT_TRUE(all.contains(QString::fromUtf8("RÜCKDREHEN NACH SCHNITT")));
  EXPECT_TRUE(all.contains(QString::fromUtf8("HÖHER BEI SCHWEREM NÄHGUT")));
}

TEST_F(PrintPdfTest, NoTextRunsOverItsColumnOrOutOfTheFrame) {
  // The longest texts the fields can hold, in the language with the longest words.
  std::vector<TableRow> rows = Rows(3);
  rows[0].funktion = QByteArray("DREHZAHLBEGRENZUNG MASCHINE BEI EINGESCHALTETEM RIEGEL (1/MIN)");
  rows[1].kommentar = QByteArray(60, 'W');
  rows[2].min = "#111";
  rows[2].max = "#222";
  FillTable(rows);
  print::PrintInputs in = Inputs(4, 1);
  in.file = "/home/technik/.local/share/parlix/drive_c/vivozazi/" + QString(40, 'M') + ".PAR";
  in.memoLines = {QString("MEMO ").repeated(60)};
  const PdfText text = Print(print::LayOutPrintout(in, print::PrintTextWidth()));
  ASSERT_EQ(text.pages, 2);

  // Each field ends at the next line of the page (header: the value column at 650 and
  // the logo at 1645; table: the column lines).
  auto fieldEnd = [&](int page, const PdfWord& w) {
    const double x = w.xMin;
    if (page == 0) {
      if (w.yMin < Y(254)) return X(1645);
      if (w.yMin < Y(554) && x < X(640)) return X(650);
      return X(1950);
    }
    if (w.yMin < Y(150)) return x < X(1700) ? X(1700) : X(1950);
    for (int line : {280, 480, 1580, 1780})
      if (x < X(line)) return X(line);
    return X(1950);
  };
  for (int p = 0; p < text.pages; ++p)
    for (const PdfWord& w : text.onPage(p)) {
      SCOPED_TRACE(w.text.toStdString());
      EXPECT_LE(w.xMax, fieldEnd(p, w));
    }
  EXPECT_TRUE(text.pageText(0).contains("PANNELLO DI COMANDO:"));
  // The long memo line goes on on the next line instead of off the paper.
  int memoWords = 0;
  for (const PdfWord& w : text.onPage(0)) memoWords += w.text == "MEMO";
  EXPECT_EQ(memoWords, 60);
}

TEST_F(PrintPdfTest, PdfThatCannotBeWrittenNamesTheReason) {
  FillTable(Rows(1));
  QPrinter printer(QPrinter::HighResolution);
  const QString path = dir.filePath("fehlt/liste.pdf");
  UsePdf(printer, path);
  QString reason;
  EXPECT_FALSE(print::PrintPages(print::LayOutPrintout(Inputs(1, 0)), printer, &reason));
  EXPECT_TRUE(reason.contains(path)) << reason.toStdString();
  EXPECT_TRUE(reason.contains("No such file or directory")) << reason.toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
