// The port selection dialog: which ports it lists, and the open with port number 0; the
// window layer's hooks behind the port.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "support/PtyPort.h"
#include "serial/ui/ComSelectForm.h"
#include "platform/BoxTexts.h"
#include "serial/SerialPort.h"
#include "serial/ui/WindowHooks.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

namespace {

QStringList Entries(const TComSelectForm& form) {
  QStringList entries;
  for (int i = 0; i < form.PortsComboBox->count(); ++i)
    entries << form.PortsComboBox->itemText(i);
  return entries;
}

class ComSelectFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only what the test links exists; no real port of this machine gets in the way.
    for (int n = 1; n <= 51; ++n) LinkMissing(n);
  }
  ScopedDataRoot root;
};

TEST_F(ComSelectFormTest, ListsExistingAndHeldPortsButNotMissingOnes) {
  PtyPort free3, held7, beyond51;
  free3.LinkAs(3);
  held7.LinkAs(7);
  beyond51.LinkAs(51);
  ForeignHolder holder(held7.SlavePath());
  TComSelectForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Port"));
  EXPECT_EQ(form.Label1->text(), QStringLiteral("The configured serial port is not valid."));
  EXPECT_EQ(form.Label2->text(), QStringLiteral("Please choose another port."));
  EXPECT_EQ(form.OkBtn->text(), QStringLiteral("OK"));
  EXPECT_EQ(form.AbortBtn->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(Entries(form), (QStringList{"COM3", "COM7"}));
  EXPECT_EQ(form.PortsComboBox->currentIndex(), 0);
  EXPECT_EQ(form.SelectedPort(), 3);
  EXPECT_TRUE(form.OkBtn->isEnabled());
  // The design's 220 x 131, taller by the lines a wider font needs (see below).
  EXPECT_EQ(form.width(), 220);
  EXPECT_GE(form.height(), 131);
}

// The design font is often missing and the one in its place is wider: every text must
// still be whole, wrapped inside the frame where one line is too short.
TEST_F(ComSelectFormTest, NoTextIsCutOff) {
  TComSelectForm form;
  for (QLabel* label : {form.Label1, form.Label2}) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_TRUE(form.Bevel1->geometry().adjusted(2, 2, -2, -2).contains(label->geometry()));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    for (const QString& word : label->text().split(' '))
      EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width());
  }
  EXPECT_FALSE(form.Label1->geometry().intersects(form.Label2->geometry()));
  EXPECT_LT(form.Bevel1->geometry().bottom(), form.PortsComboBox->geometry().top());
  EXPECT_LT(form.PortsComboBox->geometry().bottom(), form.OkBtn->geometry().top());
  for (QPushButton* button : {form.OkBtn, form.AbortBtn}) {
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{form.Bevel1, form.Label1, form.Label2,
                                                    form.PortsComboBox, form.OkBtn, form.AbortBtn})
    EXPECT_TRUE(form.rect().contains(w->geometry())) << w->metaObject()->className();
}

TEST_F(ComSelectFormTest, WithoutAnyPortNothingCanBeChosen) {
  TComSelectForm form;
  EXPECT_TRUE(Entries(form).isEmpty());
  EXPECT_EQ(form.SelectedPort(), 0);
  EXPECT_FALSE(form.OkBtn->isEnabled());
}

TEST_F(ComSelectFormTest, PortNumberZeroOpensTheChosenPortAndAsksOnEveryOpen) {
  PtyPort first, second;
  first.LinkAs(3);
  second.LinkAs(5);
  TSerialPort port;
  InstallSerialWindowHooks(port);
  DialogScript script;
  script.pushResult(QDialog::Accepted);
  port.SetOpen(true);
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].type, dialogs::Request::Modal);
  EXPECT_EQ(dialogs::Log()[0].text, QStringLiteral("Select Port"));
  EXPECT_TRUE(port.Open());
  EXPECT_EQ(port.ComNumber(), 3);
  port.SendByte('3');
  EXPECT_EQ(first.Read(1), QByteArray("3"));

  // The configured 0 comes back with the next transfer: the user is asked again.
  port.SetOpen(false);
  port.SetComNumber(0);
  dialogs::SetResponder([](const dialogs::Request& request) {
    auto* form = qobject_cast<TComSelectForm*>(request.dialog);
    if (form) form->PortsComboBox->setCurrentIndex(1);
    return dialogs::Answer{0, {}, QDialog::Accepted};
  });
  port.SetOpen(true);
  EXPECT_EQ(port.ComNumber(), 5);
  port.SendByte('5');
  EXPECT_EQ(second.Read(1), QByteArray("5"));
}

TEST_F(ComSelectFormTest, AnyOtherEndingMeansNoPortSelected) {
  PtyPort pty;
  pty.LinkAs(2);
  TSerialPort port;
  InstallSerialWindowHooks(port);
  DialogScript script;
  script.pushResult(QDialog::Rejected);
  try {
    port.SetOpen(true);
    FAIL() << "opened without a choice";
  } catch (const ENoPortSelected& e) {
    EXPECT_EQ(ErrorBoxText(e),
              QStringLiteral("The ComNumber property of the serial port has not been set."));
  }
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.ComNumber(), 0);
}

// An error inside a handler has no caller: the window layer shows it in the program's one
// error box, and the port goes on receiving.
TEST_F(ComSelectFormTest, HandlerErrorIsShownInTheErrorBox) {
  PtyPort pty;
  pty.LinkAs(1);
  TSerialPort port;
  InstallSerialWindowHooks(port);
  port.SetComNumber(1);
  DialogScript script;
  script.pushButton(0);
  QByteArray got;
  port.OnDataAvail = [&](TSerialPort* p, uint16_t count) {
    for (int i = 0; i < count; ++i) got.append(static_cast<char>(p->ReceiveByte()));
    if (got == "a") p->ReceiveByte();  // nothing left: EBufferIsEmpty
  };
  port.SetOpen(true);
  pty.Write("a");
  ASSERT_TRUE(WaitUntil([&] { return dialogs::Log().size() == 1; }));
  EXPECT_EQ(dialogs::Log()[0].text, QStringLiteral("Buffer is empty."));
  EXPECT_EQ(dialogs::Log()[0].title, QStringLiteral("Parlix PC Software"));
  pty.Write("b");
  EXPECT_TRUE(WaitUntil([&] { return got == "ab"; }));
}

}  // namespace
