#pragma once
#include <QString>
#include <vector>

#include "print/PrintLayout.h"

class QPagedPaintDevice;
class QPrinter;

// Draws the pages of the layout on a printer or a PDF writer: "Arial" (Liberation Sans
// here), black pen of kPenWidth, white brush.
namespace print {

// False with the reason when the device refuses to start, to take a page or to finish.
bool PaintPages(const std::vector<PrintPage>& pages, QPagedPaintDevice& device,
                QString* reason);

// The same on a printer; the reason names the printer or the PDF file it writes.
bool PrintPages(const std::vector<PrintPage>& pages, QPrinter& printer, QString* reason);

// Text widths as the painter draws them, for the layout.
TextWidth PrintTextWidth();

}  // namespace print
