// The program's start-up with its port missing: the windows are created, the main window is
// shown, and only then does the error box come, over it.
#include <QCoreApplication>
#include <QLabel>

#include "i18n/ui/TForm2.h"
#include "link/ui/TForm3.h"
#include "print/ui/TForm4.h"
#include "serial/SerialPort.h"
#include "support/MainWindowFixture.h"
#include "support/PtyPort.h"

namespace {

TEST_F(WindowTest, MissingPortIsReportedOverTheShownMainWindow) {
  writeCfg("1\r\n1\r\n1\r\n");
  LinkMissing(1);
  struct Box {
    dialogs::Request request;
    bool mainShown;
  };
  std::vector<Box> boxes;
  dialogs::SetResponder([&](const dialogs::Request& r) {
    boxes.push_back({r, form && form->isVisible()});
    return dialogs::Answer{0, {}, 0};
  });
  // In the order of the program's start.
  TForm1& f = make();
  new TForm2(f.Config, f.Texts, &f);
  auto* transfer = new TForm3(f.Config, f.Texts, f.Set, &f);
  new TForm4(f.Config, f.Texts, f.Set, &f);
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.empty()) << "a box before the main window is shown";
  f.show();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].mainShown);
  EXPECT_EQ(boxes[0].request.owner, &f);
  EXPECT_EQ(boxes[0].request.text, "Specified serial port doesn't exist.");
  EXPECT_EQ(boxes[0].request.detail, QString::fromUtf8("COM1 → /nonexistent/parlix-tty1"));
  EXPECT_FALSE(transfer->SerialPort1->Open());
}

}  // namespace
