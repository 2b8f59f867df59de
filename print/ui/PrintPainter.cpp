/*
 * Replays the device-free page layout on a Qt paint device, with units of 0.1 mm scaled by the
 * device's logical resolution. Paint opens one painter, starts a new page before each page but the
 * first, and lets Replay draw each DrawOp. PaintPages only reports success, while PrintPages also
 * works out why a printer or PDF file failed. PrintTextWidth measures text with the same unhinted
 * font and cell-to-em ratio that Replay draws with, so that the layout's widths match the print.
 */
#include "print/ui/PrintPainter.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "platform/ui/Pictures.h"

namespace print {
namespace {

// Pictures need no more than this for paper; the printer's own resolution would make the
// file large without showing more.
constexpr double kPictureDpi = 600;
// 25.4 mm to the inch at 0.1 mm per unit.
constexpr double kUnitsPerInch = 254;

QFont BaseFont(bool bold) {
  QFont font(QStringLiteral("Arial"));
  font.setBold(bold);
  // Widths must not depend on the pixel grid of one device.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Heights are cell heights (ascent plus descent); a font is set by its em size.
double CellPerEm(bool bold) {
  // The cell-to-em ratio is taken at a 1000-pixel font so that rounding hardly affects it, and
  // each static is computed once on first use.
  auto measure = [](bool b) {
    QFont font = BaseFont(b);
    font.setPixelSize(1000);
    return QFontMetricsF(font).height() / 1000;
  };
  static const double normal = measure(false);
  static const double heavy = measure(true);
  return bold ? heavy : normal;
}

QFont FontForCell(int cellHeight, bool bold, double pixelsPerUnit) {
  QFont font = BaseFont(bold);
  // A 40-unit cell at 600 dpi (2.362 pixels per unit) with a ratio of 1.2 gives lround(40 / 1.2 *
  // 2.362) = 79 pixels, and at least 1 pixel in any case.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight / CellPerEm(bold) *
                                                              pixelsPerUnit))));
  return font;
}

class Replay {
 public:
  // Device pixels per unit on each axis, for example 600 / 254 = 2.362 at 600 dpi.
  Replay(QPainter& painter, QPaintDevice& device)
      : painter_(painter),
        sx_(device.logicalDpiX() / kUnitsPerInch),
        sy_(device.logicalDpiY() / kUnitsPerInch) {}

  void SetUp() {
    // The pen width scales with sx_, so 5 units at 600 dpi become about 11.8 pixels.
    painter_.setPen(QPen(Qt::black, kPenWidth * sx_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.setBrush(Qt::white);
    painter_.setRenderHint(QPainter::Antialiasing);
  }

  void Draw(const DrawOp& op) {
    switch (op.kind) {
      case DrawOp::Text: Text(op); break;
      case DrawOp::Line: painter_.drawLine(At(op.x, op.y), At(op.x2, op.y2)); break;
      case DrawOp::Frame: painter_.drawRect(QRectF(At(op.x, op.y), At(op.x2, op.y2))); break;
      case DrawOp::Picture: Picture(op); break;
    }
  }

 private:
  QPointF At(int x, int y) const { return {x * sx_, y * sy_}; }

  void Text(const DrawOp& op) {
    // The font size uses sy_ because the cell height is measured vertically.
    const QFont font = FontForCell(op.fontHeight, op.bold, sy_);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(op.text);
    // A right of 0 (the default) gives no room at any x of 0 or more, so such a text is never
    // condensed.
    const double room = (op.right - op.x) * sx_;
    painter_.save();
    painter_.setFont(font);
    painter_.setPen(QColor::fromRgb(op.colour));
    painter_.translate(At(op.x, op.y));
    // Nothing may run over the next column or out of the frame: too wide a text is
    // condensed, not cut.
    if (room > 0 && width > room) painter_.scale(room / width, 1);
    // Drawing at the ascent puts the top of the character cell at op.y rather than its baseline.
    painter_.drawText(QPointF(0, metrics.ascent()), op.text);
    painter_.restore();
  }

  void Picture(const DrawOp& op) {
    const QRectF target(At(op.x, op.y), At(op.x2, op.y2));
    // Caps the pixmap at 600 dpi: at 1200 dpi sx_ is 4.724 and the scale is 0.5, while at 300 dpi
    // the scale works out to 2 and is capped at 1.
    const double scale = std::min(1.0, kPictureDpi / kUnitsPerInch / sx_);
    const QSize size(static_cast<int>(std::lround(target.width() * scale)),
                     static_cast<int>(std::lround(target.height() * scale)));
    // The whole rendered pixmap is stretched into the target, which can be larger in device
    // pixels.
    painter_.drawPixmap(target, RenderPicture(op.text, size), QRectF(QPointF(0, 0), size));
  }

  QPainter& painter_;
  const double sx_;
  const double sy_;
};

// Tells why a printer that would not start cannot print.
QString WhyPrinterRefuses(const QPrinter& printer) {
  // Append mode tests whether the file can be written without truncating an existing one, and a
  // file the probe itself created is removed afterwards.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    const QString path = printer.outputFileName();
    if (path.isEmpty()) return QStringLiteral("No file name was given for the PDF file");
    const bool existed = QFileInfo::exists(path);
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
      return QStringLiteral("Cannot write the PDF file %1: %2").arg(path, probe.errorString());
    probe.close();
    if (!existed) QFile::remove(path);
    return QStringLiteral("Cannot write the PDF file %1").arg(path);
  }
  // For a real printer, an invalid QPrinter means no printer could be selected.
  if (!printer.isValid()) return QStringLiteral("No printer is installed");
  return QStringLiteral("The printer %1 cannot print").arg(printer.printerName());
}

// A PDF file that was cut short (a full disk) lacks its end mark.
bool PdfComplete(const QString& path) {
  QFile file(path);
  // Only the last 32 bytes are read, because the end mark is at the tail, perhaps followed by a
  // line end.
  if (!file.open(QIODevice::ReadOnly) || file.size() < 6) return false;
  file.seek(std::max<qint64>(0, file.size() - 32));
  return file.readAll().contains("%%EOF");
}

enum class Failure { None, Start, Page, Finish };

// On a failed newPage the painter is ended before returning, and the page is named one-based, so p
// = 1 is reported as page 2.
Failure Paint(const std::vector<PrintPage>& pages, QPagedPaintDevice& device, QString* reason) {
  QPainter painter;
  if (!painter.begin(&device)) {
    *reason = QStringLiteral("The printout cannot be started");
    return Failure::Start;
  }
  Replay replay(painter, device);
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0 && !device.newPage()) {
      painter.end();
      *reason = QStringLiteral("Page %1 of the printout cannot be started").arg(p + 1);
      return Failure::Page;
    }
    // Called again on every page, so each page starts with the same pen, brush and antialiasing.
    replay.SetUp();
    for (const DrawOp& op : pages[p].ops) replay.Draw(op);
  }
  if (!painter.end()) {
    *reason = QStringLiteral("The printout cannot be finished");
    return Failure::Finish;
  }
  return Failure::None;
}

}  // namespace

bool PaintPages(const std::vector<PrintPage>& pages, QPagedPaintDevice& device,
                QString* reason) {
  return Paint(pages, device, reason) == Failure::None;
}

bool PrintPages(const std::vector<PrintPage>& pages, QPrinter& printer, QString* reason) {
  const Failure failure = Paint(pages, printer, reason);
  // A refusal to start gets the more specific reason from WhyPrinterRefuses in place of the
  // generic one.
  if (failure == Failure::Start) *reason = WhyPrinterRefuses(printer);
  if (failure != Failure::None) return false;
  const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
  // Even after a successful end, a printer in its error state or a PDF without its end mark counts
  // as a failure.
  if (printer.printerState() == QPrinter::Error ||
      (toPdf && !PdfComplete(printer.outputFileName()))) {
    *reason = toPdf ? QStringLiteral("The PDF file %1 could not be written completely")
                          .arg(printer.outputFileName())
                    : QStringLiteral("The printer %1 did not take the printout")
                          .arg(printer.printerName());
    return false;
  }
  return true;
}

TextWidth PrintTextWidth() {
  return [](const QString& text, int fontHeight, bool bold) {
    QFont font = BaseFont(bold);
    font.setPixelSize(1000);
    // With a 40-unit cell and a ratio of 1.2, em is 33.33 units, so an advance of 5000 pixels at
    // 1000 pixels becomes ceil(166.67) = 167 units; rounding up never lets the layout
    // underestimate a width.
    const double em = fontHeight / CellPerEm(bold);
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text) * em / 1000));
  };
}

}  // namespace print
