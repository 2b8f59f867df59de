// The transfer window owns the port: created with it, opened on the configured number.
#include <gtest/gtest.h>

#include "support/PtyPort.h"
#include "config/Settings.h"
#include "link/ui/TForm3.h"
#include "params/ParameterSet.h"
#include "serial/ui/LightController.h"
#include "serial/SerialPort.h"
#include "serial/ui/StatusLight.h"
#include "serial/SerialDevices.h"
#include "support/DialogScript.h"
#include "support/Loopback.h"
#include "support/TestSupport.h"

#include <functional>

namespace {

class TransferWindowPort : public ::testing::Test {
 protected:
  ScopedDataRoot root;
  DialogScript script;
  config::Settings settings{1, 2, 1};
  i18n::Texts texts;
  ParameterSet set;
};

TEST_F(TransferWindowPort, CreationOpensTheConfiguredPortWithItsLights) {
  PtyPort pty;
  pty.LinkAs(2);
  TForm3 form(settings, texts, set);
  EXPECT_EQ(form.Engine().Link().LinkKind, 0);
  // Opened off the event loop, so that a slow device server holds up no start.
  ASSERT_TRUE(WaitUntil([&] { return form.SerialPort1->Open(); }));
  EXPECT_EQ(form.SerialPort1->ComNumber(), 2);
  EXPECT_TRUE(dialogs::Log().empty());
  EXPECT_EQ(form.StatusLight1->geometry(), QRect(29, 48, 10, 134));
  EXPECT_EQ(form.StatusLight2->geometry(), QRect(385, 48, 10, 134));
  EXPECT_EQ(form.LightController1->Port(), form.SerialPort1);
  EXPECT_EQ(form.LightController1->Lights.RXDLight, form.StatusLight1);
  EXPECT_EQ(form.LightController1->Lights.TXDLight, form.StatusLight2);
  EXPECT_EQ(form.LightController1->RXDOffTimeout, 0);
  EXPECT_EQ(form.LightController1->TXDOffTimeout, 0);
  EXPECT_FALSE(form.LightController1->Watching());

  form.LightController1->SetWatching(true);
  form.SerialPort1->SendByte('T');
  EXPECT_EQ(pty.Read(1), QByteArray("T"));
  EXPECT_TRUE(WaitUntil([&] { return !form.StatusLight2->Lit() && form.SerialPort1->OutBuffUsed() == 0; }));
}

// COM2 names a device that is not there, or a device server nobody listens for: what the
// box says, with the port and what it names below.
struct Missing {
  const char* name;
  std::function<QString()> bind;  // binds COM2, returns what it names
  QString text;                   // %1: the device server's port
};

class MissingPort : public TransferWindowPort, public ::testing::WithParamInterface<Missing> {};

TEST_P(MissingPort, IsReportedAndStartUpGoesOn) {
  const QString device = GetParam().bind();
  script.pushButton(0);
  TForm3 form(settings, texts, set);
  EXPECT_FALSE(form.SerialPort1->Open());
  EXPECT_EQ(form.SerialPort1->ComNumber(), 2);
  // The box follows once the events run, so that a main window can be shown first.
  ASSERT_TRUE(WaitUntil([] { return dialogs::Log().size() == 1; }));
  EXPECT_EQ(dialogs::Log()[0].text.toStdString(), GetParam().text.arg(device.section(':', -1)).toStdString());
  EXPECT_EQ(dialogs::Log()[0].detail, QString::fromUtf8("COM2 → ") + device);
  EXPECT_EQ(dialogs::Log()[0].title, QStringLiteral("Parlix PC Software"));
}

const Missing kMissing[] = {
    {"Device",
     [] {
       LinkMissing(2);
       return QStringLiteral("/nonexistent/parlix-tty2");
     },
     "Specified serial port doesn't exist."},
    {"DeviceServer",
     [] {
       const QString url = QStringLiteral("socket://127.0.0.1:%1").arg(FreeTcpPort());
       QString why;
       EXPECT_TRUE(serialdevices::BindPort(2, url, &why)) << why.toStdString();
       return url;
     },
     "nothing listens on 127.0.0.1 port %1 (Connection refused)"},
};

INSTANTIATE_TEST_SUITE_P(Ports, MissingPort, ::testing::ValuesIn(kMissing),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
