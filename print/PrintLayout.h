#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class ParameterSet;
namespace config {
struct Settings;
}
namespace i18n {
struct Texts;
}

// The paper list as pages of drawing operations, without any device. One unit is 0.1 mm,
// x to the right and y downwards from the top-left corner of the printable area.
namespace print {

constexpr int kPenWidth = 5;  // lines and frames, 0.5 mm
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0x0000FF;  // comments

struct DrawOp {
  enum Kind { Text, Line, Frame, Picture };
  Kind kind = Text;
  int x = 0, y = 0;    // Text: top-left corner of its cell; Line: start; Frame, Picture: top left
  int x2 = 0, y2 = 0;  // Line: end; Frame, Picture: bottom right
  QString text;        // Text: what is written; Picture: the picture's resource name
  int fontHeight = 0;  // Text: height of the character cell
  bool bold = false;
  uint32_t colour = kBlack;
  int right = 0;       // Text: the x it must not pass; a wider text is drawn condensed
};

struct PrintPage {
  int number = 0;
  std::vector<DrawOp> ops;
};

// The print words of a language (its text slots).
struct PrintWords {
  QString paramList, page, num, value, function, min, max, date, control, file, memo;
};

struct PrintInputs {
  int32_t mode = 1;        // DruckModus: 0 without memo, 1 with memo, 2 memo only
  QString startTime;       // StartZeit, the main window's
  QString control;         // the main window's status field Control
  QString file;            // the main window's status field AktFile
  QStringList memoLines;   // the main window's memo, line 0 first
  QString logo;            // resource name of the logo picture
  PrintWords words;
  const ParameterSet* set = nullptr;  // the set whose entries are listed; none: no entries
};

// The words of `texts` and DruckModus of `settings`; what only the main window knows (start
// time, control, file, memo, logo) stays empty.
PrintInputs SharedPrintInputs(const config::Settings& settings, const i18n::Texts& texts);

// Width of a text in units, drawn at a cell height in units.
using TextWidth = std::function<int(const QString& text, int fontHeight, bool bold)>;

// The pages of the list for the set (every entry 1 to N). Memo lines wider than
// the page are continued on the next printed line when width is given.
std::vector<PrintPage> LayOutPrintout(const PrintInputs& in, const TextWidth& width = {});

// "SEITE:  1"
QString PageLabel(const QString& pageWord, int number);

}  // namespace print
