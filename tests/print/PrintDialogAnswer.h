#pragma once
// Answers the dialogs module for printing tests.
#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <vector>

#include "platform/ui/Dialogs.h"

// Answers every box with OK and the print dialog with `result`, its printer writing a PDF
// to `pdf`.
class PrintDialogAnswer {
 public:
  PrintDialogAnswer(const QString& pdf, int result) {
    dialogs::ClearLog();
    dialogs::SetResponder([=](const dialogs::Request& r) {
      dialogs::Answer a;
      a.button = 0;
      if (r.type == dialogs::Request::Modal) {
        auto* d = qobject_cast<QPrintDialog*>(r.dialog);
        EXPECT_TRUE(d) << "not a print dialog: " << r.text.toStdString();
        if (d) {
          d->printer()->setOutputFormat(QPrinter::PdfFormat);
          d->printer()->setOutputFileName(pdf);
        }
        a.result = result;
      }
      return a;
    });
  }
  ~PrintDialogAnswer() { dialogs::SetResponder(nullptr); }
  std::vector<dialogs::Request> requests(dialogs::Request::Type type) const {
    std::vector<dialogs::Request> out;
    for (const auto& r : dialogs::Log())
      if (r.type == type) out.push_back(r);
    return out;
  }
};
