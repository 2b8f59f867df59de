/*
 * Lays out a parameter printout as pages of drawing operations without drawing anything.
 * Layout::Run puts the header box on page 1, then the memo when the mode is 1 or 2, the logo on
 * whichever page is then current, and, unless the mode is 2, the table starting on a fresh page.
 * Each Text op takes height_ and bold_ as they stand, so the order of the steps sets each text's
 * style.
 */
#include "print/PrintLayout.h"

#include "config/Settings.h"
#include "i18n/Texts.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"

namespace print {
namespace {

// A text keeps this far off the line that ends its field.
constexpr int kGap = 10;

constexpr int kFrameLeft = 150, kFrameTop = 50, kFrameRight = 1950, kFrameBottom = 2800;
constexpr int kLineStep = 50;
// Memo rows are 50 apart: the 43rd sits at 650 + 42 × 50 = 2750 on page 1 and at 200 + 2100 = 2300
// on later pages, inside the frame bottom of 2800.
constexpr int kMemoLinesPerPage = 43;
constexpr int kTableLinesPerPage = 50;
// The 50th table row on a page sits at 280 + 49 × 50 = 2730, above the frame bottom.
constexpr int kTableFirstRow = 280;
// Column lines of the table pages: number | value | comment and function | min | max.
constexpr int kColValue = 280, kColFunction = 480, kColMin = 1580, kColMax = 1780;
constexpr int kLogoLeft = 1645, kLogoTop = 54, kLogoRight = 1945, kLogoBottom = 253;

// The longest prefix of text, at least one character, that fits into maxWidth.
int FittingLength(const QString& text, int maxWidth, const TextWidth& width, int height) {
  // This is a binary search that starts at 1, so a single too-wide character is still taken, and
  // mid rounds up, so lo = mid always moves. With "abcd" where three characters are too wide: mid
  // 3 fails and hi becomes 2; mid 2 fits and lo becomes 2; the result is 2.
  int lo = 1, hi = static_cast<int>(text.size());
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (width(text.left(mid), height, false) <= maxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// One memo line as printed lines no wider than maxWidth, broken at blanks where possible.
QStringList WrapLine(QString text, int maxWidth, const TextWidth& width, int height) {
  // With no width callback, or a line that already fits, the line comes back whole, so an empty
  // memo line stays one empty printed line.
  if (!width || width(text, height, false) <= maxWidth) return {text};
  QStringList pieces;
  while (!text.isEmpty() && width(text, height, false) > maxWidth) {
    int cut = FittingLength(text, maxWidth, width, height);
    // Searching back from cut also finds a blank just after the fitting prefix: for "ab cd" with
    // cut 3, the blank at index 2 gives "ab" and then "cd". A blank at index 0 is ignored, so the
    // forced cut stands.
    const int blank = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), cut));
    if (blank > 0) cut = blank;
    pieces << text.left(cut);
    text = text.mid(cut);
    if (text.startsWith(QLatin1Char(' '))) text.remove(0, 1);
  }
  if (!text.isEmpty()) pieces << text;
  return pieces;
}

class Layout {
 public:
  Layout(const PrintInputs& in, const TextWidth& width) : in_(in), width_(width) {}

  std::vector<PrintPage> Run() {
    pageNo_ = 1;
    StartPage();
    HeaderBox();
    if (in_.mode == 1 || in_.mode == 2) Memo();
    if (!in_.logo.isEmpty())
      Shape(DrawOp::Picture, kLogoLeft, kLogoTop, kLogoRight, kLogoBottom, in_.logo);
    if (in_.mode != 2) Table();
    return std::move(pages_);
  }

 private:
  void StartPage() { pages_.push_back({pageNo_, {}}); }
  void NextPage() {
    ++pageNo_;
    StartPage();
  }

  // The text's right limit is stored as fieldEnd less kGap; an empty text adds no op.
  void Text(int x, int y, const QString& text, int fieldEnd, uint32_t colour = kBlack) {
    if (text.isEmpty()) return;
    DrawOp op{DrawOp::Text, x, y, 0, 0, text, height_, bold_, colour, fieldEnd - kGap};
    pages_.back().ops.push_back(op);
  }
  void Shape(DrawOp::Kind kind, int x1, int y1, int x2, int y2, const QString& picture = {}) {
    DrawOp op;
    op.kind = kind;
    op.x = x1;
    op.y = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.text = picture;
    pages_.back().ops.push_back(op);
  }
  void Line(int x1, int y1, int x2, int y2) { Shape(DrawOp::Line, x1, y1, x2, y2); }
  void PageFrame() { Shape(DrawOp::Frame, kFrameLeft, kFrameTop, kFrameRight, kFrameBottom); }
  QString Label() const { return PageLabel(in_.words.page, pageNo_); }

  void HeaderBox() {
    height_ = 70;
    bold_ = false;
    PageFrame();
    for (int y : {254, 354, 454, 554}) Line(kFrameLeft, y, kFrameRight, y);
    bold_ = true;
    Text(800, 104, in_.words.paramList, kLogoLeft);
    height_ = 50;
    Text(200, 284, in_.words.date + QLatin1Char(':'), 650);
    Text(1650, 284, Label(), kFrameRight);
    Text(200, 384, in_.words.control + QLatin1Char(':'), 650);
    Text(200, 484, in_.words.file + QLatin1Char(':'), 650);
    Text(200, 584, in_.words.memo + QLatin1Char(':'), kFrameRight);
    bold_ = false;
    Text(650, 284, in_.startTime, 1650);
    Text(650, 384, in_.control, kFrameRight);
    Text(650, 484, in_.file, kFrameRight);
    // Memo and table texts are written at height 40, and WrapLine measures at this height, so
    // HeaderBox must run before Memo.
    height_ = 40;
  }

  void Memo() {
    QStringList lines;
    for (const QString& line : in_.memoLines)
      lines << WrapLine(line, kFrameRight - kGap - 200, width_, height_);
    // Line 0 is always printed, so an empty memo prints one empty line.
    if (lines.isEmpty()) lines << QString();
    int y0 = 650;
    int f = 0;
    for (const QString& line : lines) {
      Text(200, y0 + kLineStep * f, line, kFrameRight);
      // f counts the lines on the current page; the 43rd opens a continuation page with its own
      // frame, heading and label, whose lines start at y 200.
      if (++f < kMemoLinesPerPage) continue;
      NextPage();
      PageFrame();
      Line(kFrameLeft, 150, kFrameRight, 150);
      Text(1000, 80, in_.words.memo, 1700);
      Text(1700, 80, Label(), kFrameRight);
      y0 = 200;
      f = 0;
    }
  }

  void TablePage() {
    NextPage();
    PageFrame();
    Line(kFrameLeft, 150, kFrameRight, 150);
    Line(kFrameLeft, 250, kFrameRight, 250);
    for (int x : {kColValue, kColFunction, kColMin, kColMax}) Line(x, 150, x, kFrameBottom);
    Text(830, 80, in_.words.paramList, 1700);
    Text(1700, 80, Label(), kFrameRight);
    Text(170, 180, in_.words.num, kColValue);
    Text(300, 180, in_.words.value, kColFunction);
    Text(500, 180, in_.words.function, kColMin);
    Text(1600, 180, in_.words.min, kColMax);
    Text(1800, 180, in_.words.max, kFrameRight);
  }

  void Table() {
    TablePage();
    int f = 0;
    // row reads f by reference, so f = 3 gives y = 280 + 150 = 430.
    auto row = [&] { return kTableFirstRow + kLineStep * f; };
    auto nextRow = [&] {
      if (++f < kTableLinesPerPage) return;
      f = 0;
      TablePage();
    };
    using platform::DecodeCp850;
    // Every entry 1 to N, the last one included.
    if (!in_.set) return;
    const ParameterSet& set = *in_.set;
    set.ForEachEntry([&](int i) {
      Text(170, row(), DecodeCp850(set.ParNum[i]), kColValue);
      Text(300, row(), DecodeCp850(set.ParWert[i]), kColFunction);
      // A comment takes a row of its own, in blue, in the function column; the function, min and
      // max then go on the next row, which may fall on a new page.
      if (!set.ParKommentar[i].isEmpty()) {
        Text(500, row(), DecodeCp850(set.ParKommentar[i]), kColMin, kBlue);
        nextRow();
      }
      Text(500, row(), DecodeCp850(set.ParFunktion[i]), kColMin);
      Text(1600, row(), DecodeCp850(set.ParMin[i]), kColMax);
      Text(1800, row(), DecodeCp850(set.ParMax[i]), kFrameRight);
      nextRow();
    });
  }

  const PrintInputs& in_;
  const TextWidth& width_;
  std::vector<PrintPage> pages_;
  int pageNo_ = 0;
  int height_ = 70;
  bool bold_ = false;
};

}  // namespace

QString PageLabel(const QString& pageWord, int number) {
  return pageWord + QStringLiteral(":  ") + QString::number(number);
}

PrintInputs SharedPrintInputs(const config::Settings& settings, const i18n::Texts& texts) {
  PrintInputs in;
  in.mode = settings.DruckModus;
  in.words = {texts.TxtParamList, texts.TxtPage,    texts.TxtNum,  texts.TxtValue,
              texts.TxtFunction,  texts.TxtMin,     texts.TxtMax,  texts.TxtDate,
              texts.TxtControl,   texts.TxtFile,    texts.TxtMemo};
  return in;
}

std::vector<PrintPage> LayOutPrintout(const PrintInputs& in, const TextWidth& width) {
  return Layout(in, width).Run();
}

}  // namespace print
