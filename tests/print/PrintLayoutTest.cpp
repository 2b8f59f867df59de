// The paper list as drawing operations: positions in 0.1 mm, pages, texts.
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <ostream>

#include "config/Settings.h"
#include "i18n/Texts.h"
#include "i18n/LanguageTables.h"
#include "print/PrintLayout.h"
#include "PrintTable.h"
#include "support/TestRows.h"

namespace print {
// Readable failures: one op per line.
void PrintTo(const DrawOp& op, std::ostream* os) {
  // Names indexed by op.kind, so their order has to follow DrawOp::Kind.
  static const char* const kinds[] = {"Text", "Line", "Frame", "Picture"};
  *os << kinds[op.kind] << " (" << op.x << ", " << op.y << ")";
  // A text op is printed by its start point only; the other kinds also show their end point, and a
  // picture shows its path, which is carried in text.
  if (op.kind != DrawOp::Text) *os << "-(" << op.x2 << ", " << op.y2 << ")";
  if (!op.text.isEmpty()) *os << " \"" << op.text.toStdString() << "\"";
  if (op.kind == DrawOp::Text) *os << " h" << op.fontHeight << (op.bold ? " bold" : "");
}
}  // namespace print

namespace {

using print::DrawOp;
using print::PrintPage;

const QString kLogo = QStringLiteral(":/pictures/logo.svg");

// Given in the order of PrintWords' members; these are the words that the expected title, labels
// and headings below show.
print::PrintWords GermanWords() {
  return {"PARAMETERLISTE", "SEITE", "NUM", "WERT", "FUNKTION", "MIN",
          "MAX",            "DATUM", "STEUERUNG", "FILE", "MEMO"};
}

// Fixed header values, so expected ops can name them; set points at the shared PrintedSet, which
// FillTable fills.
print::PrintInputs Inputs(int mode, QStringList memo) {
  print::PrintInputs in;
  in.mode = mode;
  in.startTime = "09:41:07";
  in.control = "MX-2000 V1.3";
  in.file = "/home/anna/QM52.PAR";
  in.memoLines = std::move(memo);
  in.logo = kLogo;
  in.words = GermanWords();
  in.set = &PrintedSet();
  return in;
}

// Line i reads "MEMOZEILE i", so the text of the last printed line tells how many lines were laid
// out.
QStringList Lines(int n) {
  QStringList lines;
  for (int i = 1; i <= n; ++i) lines << QString("MEMOZEILE %1").arg(i);
  return lines;
}

// Colour keeps its default; an expected blue comment sets it afterwards.
DrawOp T(int x, int y, const char* text, int height, bool bold = false) {
  DrawOp op;
  op.x = x;
  op.y = y;
  op.text = QString::fromUtf8(text);
  op.fontHeight = height;
  op.bold = bold;
  return op;
}

// Shapes carry end points; for a picture, its resource path goes in text, as LayOutPrintout
// reports it.
DrawOp S(DrawOp::Kind kind, int x, int y, int x2, int y2, QString picture = {}) {
  DrawOp op;
  op.kind = kind;
  op.x = x;
  op.y = y;
  op.x2 = x2;
  op.y2 = y2;
  op.text = picture;
  return op;
}

// Compares what the page shows; the room a text may take is checked on paper.
bool Same(const DrawOp& a, const DrawOp& b) {
  // Text ops are compared by font height, bold and colour but not by their end point, which the
  // PDF tests check on paper; shapes are compared by their end point.
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.text == b.text &&
         (a.kind == DrawOp::Text ? a.fontHeight == b.fontHeight && a.bold == b.bold &&
                                       a.colour == b.colour
                                 : a.x2 == b.x2 && a.y2 == b.y2);
}

void ExpectOps(const std::vector<DrawOp>& got, const std::vector<DrawOp>& want) {
  // On a length mismatch it prints the whole list and stops, since the element checks would index
  // past the shorter list.
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(Same(got[i], want[i])) << "op " << i << ": got " << ::testing::PrintToString(got[i])
                                       << ", want " << ::testing::PrintToString(want[i]);
}

std::vector<DrawOp> Texts(const PrintPage& page) {
  std::vector<DrawOp> texts;
  for (const DrawOp& op : page.ops)
    if (op.kind == DrawOp::Text) texts.push_back(op);
  return texts;
}

// Positions must match exactly; the first text op at that point is returned.
std::optional<DrawOp> TextAt(const PrintPage& page, int x, int y) {
  for (const DrawOp& op : page.ops)
    if (op.kind == DrawOp::Text && op.x == x && op.y == y) return op;
  return std::nullopt;
}

// Index of the page that carries the logo, or -1.
int LogoPage(const std::vector<PrintPage>& pages) {
  for (size_t p = 0; p < pages.size(); ++p)
    for (const DrawOp& op : pages[p].ops)
      if (op.kind == DrawOp::Picture) return static_cast<int>(p);
  return -1;
}

// Table texts of a page below the headings, as "y:x:text".
QStringList TableRows(const PrintPage& page) {
  // Table rows start at y 280, below the headings at 180. Called only on table pages, since header
  // page texts also lie at 284 and below.
  QStringList rows;
  for (const DrawOp& op : Texts(page))
    if (op.y >= 280) rows << QString("%1:%2:%3").arg(op.y).arg(op.x).arg(op.text);
  return rows;
}

// Each test starts with three rows and may refill the table; TearDown empties it, as it is shared
// between tests.
class PrintLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { FillTable(Rows(3)); }
  void TearDown() override { ClearTable(); }
};

// In mode 0 the memo line is not printed. The header rules lie 100 apart from 254; each label sits
// 30 below its rule at x 200, with its value at x 650. The logo fills the frame's top right
// corner, above the first rule.
TEST_F(PrintLayoutTest, FirstPageCarriesTheHeaderBoxAndTheLogo) {
  const auto pages = print::LayOutPrintout(Inputs(0, {"nicht gedruckt"}));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].number, 1);
  ExpectOps(pages[0].ops, {
      S(DrawOp::Frame, 150, 50, 1950, 2800),
      S(DrawOp::Line, 150, 254, 1950, 254),
      S(DrawOp::Line, 150, 354, 1950, 354),
      S(DrawOp::Line, 150, 454, 1950, 454),
      S(DrawOp::Line, 150, 554, 1950, 554),
      T(800, 104, "PARAMETERLISTE", 70, true),
      T(200, 284, "DATUM:", 50, true),
      T(1650, 284, "SEITE:  1", 50, true),
      T(200, 384, "STEUERUNG:", 50, true),
      T(200, 484, "FILE:", 50, true),
      T(200, 584, "MEMO:", 50, true),
      T(650, 284, "09:41:07", 50),
      T(650, 384, "MX-2000 V1.3", 50),
      T(650, 484, "/home/anna/QM52.PAR", 50),
      S(DrawOp::Picture, 1645, 54, 1945, 253, kLogo),
  });
}

TEST_F(PrintLayoutTest, TablePageCarriesFrameColumnsHeadingsAndRows) {
  FillTable({{"100", " 4000", "MAXIMALDREHZAHL", "  200", " 9900", ""},
             {"107", "    2", "SANFTANLAUF STICHE", "    0", "   99", "neu eingestellt"}});
  const auto pages = print::LayOutPrintout(Inputs(0, {}));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].number, 2);
  DrawOp comment = T(500, 330, "neu eingestellt", 40);
  comment.colour = print::kBlue;
  ExpectOps(pages[1].ops, {
      S(DrawOp::Frame, 150, 50, 1950, 2800),
      S(DrawOp::Line, 150, 150, 1950, 150),
      S(DrawOp::Line, 150, 250, 1950, 250),
      S(DrawOp::Line, 280, 150, 280, 2800),
      S(DrawOp::Line, 480, 150, 480, 2800),
      S(DrawOp::Line, 1580, 150, 1580, 2800),
      S(DrawOp::Line, 1780, 150, 1780, 2800),
      T(830, 80, "PARAMETERLISTE", 40),
      T(1700, 80, "SEITE:  2", 40),
      T(170, 180, "NUM", 40),
      T(300, 180, "WERT", 40),
      T(500, 180, "FUNKTION", 40),
      T(1600, 180, "MIN", 40),
      T(1800, 180, "MAX", 40),
      T(170, 280, "100", 40),
      T(300, 280, " 4000", 40),
      T(500, 280, "MAXIMALDREHZAHL", 40),
      T(1600, 280, "  200", 40),
      T(1800, 280, " 9900", 40),
      T(170, 330, "107", 40),
      T(300, 330, "    2", 40),
      comment,
      T(500, 380, "SANFTANLAUF STICHE", 40),
      T(1600, 380, "    0", 40),
      T(1800, 380, "   99", 40),
  });
}

struct ModeCase {
  int mode;
  size_t pages;
  bool memoPrinted;
};

class PrintModeTest : public PrintLayoutTest, public ::testing::WithParamInterface<ModeCase> {};

// Memo lines start at y 650, 50 apart, below the MEMO label at 584.
TEST_P(PrintModeTest, PrintOptionChoosesMemoAndTable) {
  const ModeCase c = GetParam();
  const auto pages = print::LayOutPrintout(Inputs(c.mode, {"ERSTE ZEILE", "ZWEITE ZEILE"}));
  ASSERT_EQ(pages.size(), c.pages);
  const auto first = TextAt(pages[0], 200, 650);
  const auto second = TextAt(pages[0], 200, 700);
  EXPECT_EQ(first.has_value(), c.memoPrinted);
  EXPECT_EQ(second.has_value(), c.memoPrinted);
  if (c.memoPrinted) {
    EXPECT_EQ(first->text, "ERSTE ZEILE");
    EXPECT_EQ(first->fontHeight, 40);
    EXPECT_FALSE(first->bold);
    EXPECT_EQ(second->text, "ZWEITE ZEILE");
  }
  // The MEMO label is on the first page in every mode.
  ASSERT_TRUE(TextAt(pages[0], 200, 584));
  EXPECT_EQ(LogoPage(pages), 0);
  if (c.pages == 2) {
    // Three rows of five columns give 15 texts, since an empty comment prints nothing.
    EXPECT_EQ(TableRows(pages[1]).size(), 15);
  }
}

// Modes 3 and -1 are expected to lay out like mode 0: no memo, and a table page.
INSTANTIATE_TEST_SUITE_P(Modes, PrintModeTest,
                         ::testing::Values(ModeCase{0, 2, false}, ModeCase{1, 2, true},
                                           ModeCase{2, 1, true}, ModeCase{3, 2, false},
                                           ModeCase{-1, 2, false}));

// An empty list and a list holding one empty string must both leave the space below the MEMO label
// empty, on a single page.
TEST_F(PrintLayoutTest, MemoOnlyWithAnEmptyMemoIsOnePageWithoutMemoText) {
  for (const QStringList& memo : {QStringList{}, QStringList{QString()}}) {
    const auto pages = print::LayOutPrintout(Inputs(2, memo));
    ASSERT_EQ(pages.size(), 1u);
    for (const DrawOp& op : Texts(pages[0])) EXPECT_LT(op.y, 650) << op.text.toStdString();
    EXPECT_EQ(LogoPage(pages), 0);
  }
}

struct MemoCase {
  int lines;
  int mode;
  size_t pages;
  int lastPage;  // page index and position of the last memo line
  int lastY;
  int logoPage;
};

class MemoPagesTest : public PrintLayoutTest, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(MemoPagesTest, MemoContinuesEvery43Lines) {
  const MemoCase c = GetParam();
  const auto pages = print::LayOutPrintout(Inputs(c.mode, Lines(c.lines)));
  ASSERT_EQ(pages.size(), c.pages);
  const auto last = TextAt(pages[c.lastPage], 200, c.lastY);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text, QString("MEMOZEILE %1").arg(c.lines));
  EXPECT_EQ(LogoPage(pages), c.logoPage);
  // Every continuation page: frame, rule, the memo word and the page label.
  for (int p = 1; p <= c.logoPage; ++p) {
    SCOPED_TRACE(p);
    ASSERT_GE(pages[p].ops.size(), 4u);
    // Only the first four ops are checked, as the rest depend on the memo lines the page holds.
    const std::vector<DrawOp> head(pages[p].ops.begin(), pages[p].ops.begin() + 4);
    const QByteArray label = "SEITE:  " + QByteArray::number(p + 1);
    ExpectOps(head, {S(DrawOp::Frame, 150, 50, 1950, 2800), S(DrawOp::Line, 150, 150, 1950, 150),
                     T(1000, 80, "MEMO", 40), T(1700, 80, label.constData(), 40)});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MemoPagesTest,
    ::testing::Values(MemoCase{42, 2, 1, 0, 2700, 0},
                      // The 43rd line starts a continuation page that stays empty and
                      // takes the logo; the table follows on the next page.
                      MemoCase{43, 2, 2, 0, 2750, 1}, MemoCase{43, 1, 3, 0, 2750, 1},
                      MemoCase{44, 2, 2, 1, 200, 1}, MemoCase{86, 1, 4, 1, 2300, 2},
                      MemoCase{87, 2, 3, 2, 200, 2}));

// With 43 lines and mode 1, page 2 carries only its two header texts, and the table moves to page
// 3.
TEST_F(PrintLayoutTest, EmptyContinuationPageHoldsNoMemoLine) {
  const auto pages = print::LayOutPrintout(Inputs(1, Lines(43)));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(Texts(pages[1]).size(), 2u);  // the memo word and the page label
  EXPECT_EQ(TextAt(pages[2], 1700, 80)->text, "SEITE:  3");
}

// A table page holds 50 lines, from 280 to 280 + 49 × 50 = 2730, each with five texts, so 250 in
// all. A full page is still followed by an empty table page of 14 ops: frame, two rules, four
// column lines, title, label and five headings. A 51st row fills that page instead of adding one.
TEST_F(PrintLayoutTest, FiftyLinesFillATablePageAndTheBreakFollowsAtOnce) {
  FillTable(Rows(50));
  auto pages = print::LayOutPrintout(Inputs(0, {}));
  ASSERT_EQ(pages.size(), 3u);
  const QStringList rows = TableRows(pages[1]);
  ASSERT_EQ(rows.size(), 250);
  EXPECT_EQ(rows.first(), "280:170:101");
  EXPECT_EQ(rows.last(), "2730:1800: 9999");
  EXPECT_TRUE(rows.contains("2730:500:FUNKTION 50"));
  // The last page is an empty table page: frame, lines, title, label, headings.
  EXPECT_TRUE(TableRows(pages[2]).isEmpty());
  EXPECT_EQ(pages[2].ops.size(), 14u);
  EXPECT_EQ(TextAt(pages[2], 1700, 80)->text, "SEITE:  3");

  FillTable(Rows(51));
  pages = print::LayOutPrintout(Inputs(0, {}));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(TableRows(pages[2]),
            (QStringList{"280:170:151", "280:300:   51", "280:500:FUNKTION 51", "280:1600:    0",
                         "280:1800: 9999"}));
}

TEST_F(PrintLayoutTest, CommentOnTheLastLineSendsItsFunctionTextToTheNextPage) {
  FillTable(Rows(50, {50}));
  const auto pages = print::LayOutPrintout(Inputs(0, {}));
  ASSERT_EQ(pages.size(), 3u);
  const QStringList rows = TableRows(pages[1]);
  EXPECT_EQ(rows.mid(rows.size() - 3),
            (QStringList{"2730:170:150", "2730:300:   50", "2730:500:KOMMENTAR 50"}));
  EXPECT_EQ(TextAt(pages[1], 500, 2730)->colour, print::kBlue);
  EXPECT_EQ(TableRows(pages[2]),
            (QStringList{"280:500:FUNKTION 50", "280:1600:    0", "280:1800: 9999"}));
  EXPECT_EQ(TextAt(pages[2], 500, 280)->colour, print::kBlack);
}

struct EntriesRow : NamedRow {
  int n;
};

class PrintLayoutEntries : public PrintLayoutTest, public testing::WithParamInterface<EntriesRow> {};

// With Rows(n, {1}) the entries take n + 1 lines, so the last lies at 280 + 50n; for n = 3 that is
// 430. The comment adds one text to 5n. With 48 entries the 49 lines still fit on one table page.
TEST_P(PrintLayoutEntries, EveryEntryIsPrintedTheLastOneIncluded) {
  const int n = GetParam().n;
  FillTable(Rows(n, {1}));
  const auto pages = print::LayOutPrintout(Inputs(0, {}));
  ASSERT_EQ(pages.size(), 2u);
  const QStringList rows = TableRows(pages[1]);
  // The first entry takes two lines (its comment), every other one line.
  const int lastY = 280 + 50 * n;
  EXPECT_EQ(rows.size(), 5 * n + 1);
  EXPECT_EQ(rows.last(), QString("%1:1800: 9999").arg(lastY));
  EXPECT_TRUE(rows.contains(QString("%1:500:FUNKTION %2").arg(lastY).arg(n)));
}

INSTANTIATE_TEST_SUITE_P(, PrintLayoutEntries,
                         testing::Values(EntriesRow{"OneEntry", 1}, EntriesRow{"TwoEntries", 2},
                                         EntriesRow{"ThreeEntries", 3}, EntriesRow{"FortyEightEntries", 48}),
                         RowName());

// A heading row, with "." as its number, takes a line of its own; its fields are printed with
// their blanks kept.
TEST_F(PrintLayoutTest, HeadingRowsAreListedLikeEntries) {
  FillTable({{".  ", "     ", "DREHZAHLEN", "     ", "     ", ""},
             {"100", " 4000", "MAXIMALDREHZAHL", "  200", " 9900", ""}});
  const auto pages = print::LayOutPrintout(Inputs(0, {}));
  const QStringList rows = TableRows(pages[1]);
  EXPECT_EQ(rows.mid(0, 5), (QStringList{"280:170:.  ", "280:300:     ", "280:500:DREHZAHLEN",
                                         "280:1600:     ", "280:1800:     "}));
  EXPECT_TRUE(rows.contains("330:170:100"));
}

// Table fields are stored as code page 850 bytes and decoded for printing; memo lines are already
// QStrings and are printed unchanged. The commented row puts its comment at 280 and its function
// at 330.
TEST_F(PrintLayoutTest, CodePage850BytesAreShownAsTheirCharacters) {
  FillTable({{"137", "  OFF", "R\x9a" "CKDREHEN NACH SCHNITT \xe1", "  OFF", "   ON",
              "Gr\x94\xe1" "e gepr\x81" "ft \x84"}});
  const auto pages = print::LayOutPrintout(Inputs(1, {"Spannung gepr\u00fcft \u00e9"}));
  EXPECT_EQ(TextAt(pages[0], 200, 650)->text, QString::fromUtf8("Spannung geprüft é"));
  EXPECT_EQ(TextAt(pages[1], 500, 280)->text, QString::fromUtf8("Größe geprüft ä"));
  EXPECT_EQ(TextAt(pages[1], 500, 330)->text, QString::fromUtf8("RÜCKDREHEN NACH SCHNITT ß"));
}

// 50 memo lines give 43 on page 1 and 7 on page 2, and 120 entries fill table pages of 50, 50 and
// 20. The first page's label lies in the header box at 1650, 284; every later page has it at 1700,
// 80.
TEST_F(PrintLayoutTest, PageLabelsCountEveryPage) {
  FillTable(Rows(120));
  const auto pages = print::LayOutPrintout(Inputs(1, Lines(50)));
  // Memo 1-2, table 3-5 (50 + 50 + 20 entries).
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(TextAt(pages[0], 1650, 284)->text, "SEITE:  1");
  for (int p = 1; p < 5; ++p) {
    EXPECT_EQ(pages[p].number, p + 1);
    EXPECT_EQ(TextAt(pages[p], 1700, 80)->text, QString("SEITE:  %1").arg(p + 1));
  }
  EXPECT_EQ(print::PageLabel("PÁGINA", 12), QString::fromUtf8("PÁGINA:  12"));
}

// The width function stands in for font metrics, so line breaks can be counted in characters. The
// 199-character text breaks after 35 words (174 characters) and leaves 24. The 400-character word
// is cut into 174, 174 and 52.
TEST_F(PrintLayoutTest, MemoLinesWiderThanThePageGoOnTheNextLine) {
  // Ten units a character: 174 characters fit between x 200 and the frame.
  const print::TextWidth width = [](const QString& t, int, bool) { return 10 * int(t.size()); };
  const QString words = QString("WORT ").repeated(40).trimmed();  // 199 characters
  const QString word = QString("X").repeated(400);
  const auto pages =
      print::LayOutPrintout(Inputs(2, {words, "KURZ", word, "ENDE"}), width);
  QStringList printed;
  for (const DrawOp& op : Texts(pages[0]))
    if (op.y >= 650) printed << QString("%1:%2").arg(op.y).arg(op.text.size());
  // Words break at a blank; a single word longer than the line is cut.
  EXPECT_EQ(printed, (QStringList{"650:174", "700:24", "750:4", "800:174", "850:174", "900:52",
                                  "950:4"}));
  EXPECT_TRUE(TextAt(pages[0], 200, 650)->text.endsWith("WORT"));
}

// The expected words are the Spanish ones assigned for this language slot. The mode comes from
// DruckModus, and the start time is left empty.
TEST(SharedPrintInputs, TakesTheWordsAndThePrintOption) {
  i18n::Texts texts;
  i18n::AssignStartSlots(texts, 5);
  config::Settings settings;
  settings.DruckModus = 2;
  const print::PrintInputs in = print::SharedPrintInputs(settings, texts);
  EXPECT_EQ(in.mode, 2);
  EXPECT_TRUE(in.startTime.isEmpty()) << "the main window's";
  EXPECT_EQ(in.words.paramList, QString::fromUtf8("LISTA DE PARÁMETROS"));
  EXPECT_EQ(in.words.page, QString::fromUtf8("PÁGINA"));
  EXPECT_EQ(in.words.num, QString::fromUtf8("NÚM"));
  EXPECT_EQ(in.words.memo, "APUNTE");
  EXPECT_EQ(in.words.control, "CONTROL");
}

}  // namespace
