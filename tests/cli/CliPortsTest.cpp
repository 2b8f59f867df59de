// parlix-cli ports and --device, with adapters that are pseudo-terminals under by-id names
// in the test's own folder for /dev.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliProgramFixture.h"
#include "platform/DataRoot.h"
#include "serial/SerialDevices.h"
#include "support/PtyPort.h"

namespace {

// Adds nothing to CliProgram: each test gets the fixture's own data root, its folder for /dev and
// the Cli runner.
class CliPorts : public CliProgram {};

TEST_F(CliPorts, PortsShowsTheBindingAndTheDevicesPresent) {
  // Two pseudo-terminals stand for USB adapters under by-id names; only A is bound to a port, so B
  // appears only in the device list.
  PtyPort a, b;
  const QString nameA = dev.byId("usb-Parlix_Test_Adapter_A1-if00-port0");
  const QString nameB = dev.byId("usb-Parlix_Test_Adapter_B2-if00-port0");
  a.LinkAt(nameA);
  b.LinkAt(nameB);
  QString why;
  ASSERT_TRUE(serialdevices::BindPort(1, nameA, &why)) << why.toStdString();  // as the options dialog binds
  // COM2 is linked to a path that does not exist, so ports shows a dash for it and names the
  // absent path.
  LinkMissing(2);
  // A device server is listed as bound, without being asked.
  ASSERT_TRUE(serialdevices::BindPort(3, "rfc2217://10.1.2.3:4001", &why)) << why.toStdString();

  // COM4 is never bound; the expected text shows it falling back to ttyS3 in the test's device
  // folder.
  const CliResult r = Cli({"ports"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  // The dash is not ASCII, hence fromUtf8 rather than a plain literal.
  const QString dash = QString::fromUtf8("—");
  const QStringList expected = {
      "COM1  " + nameA,
      "COM2  " + dash + "  (/nonexistent/parlix-tty2 is absent)",
      "COM3  rfc2217://10.1.2.3:4001",
      "COM4  " + dash + "  (" + dev.path() + "/ttyS3 is absent)",
      "",
      "Serial devices:",
      "  " + nameA + "  Parlix Test Adapter A1  (" + QString::fromStdString(a.SlavePath()) + ")",
      "  " + nameB + "  Parlix Test Adapter B2  (" + QString::fromStdString(b.SlavePath()) + ")",
  };
  // An exact match: the four ports, a blank line, then the devices, with a final newline.
  EXPECT_EQ(r.out, expected.join('\n') + '\n');

  const CliResult json = Cli({"--json", "ports"});
  EXPECT_EQ(json.exit, 0);
  const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
  const QJsonArray ports = doc["ports"].toArray();
  // The JSON lists the same four ports; the unbound COM4 is counted but its fields are not checked
  // here.
  ASSERT_EQ(ports.size(), 4) << json.out.toStdString();
  EXPECT_EQ(ports[0].toObject(), (QJsonObject{{"port", 1}, {"device", nameA}, {"linked", true},
                                              {"present", true}, {"network", false}}));
  EXPECT_EQ(ports[1].toObject(), (QJsonObject{{"port", 2}, {"device", "/nonexistent/parlix-tty2"},
                                              {"linked", true}, {"present", false}, {"network", false}}));
  // A network binding is reported as linked and present without any connection being made to it.
  EXPECT_EQ(ports[2].toObject(), (QJsonObject{{"port", 3}, {"device", "rfc2217://10.1.2.3:4001"},
                                              {"linked", true}, {"present", true}, {"network", true}}));
  const QJsonArray devices = doc["devices"].toArray();
  // Only the two adapters are listed; B's node is the pseudo-terminal's slave path.
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[1].toObject(), (QJsonObject{{"path", nameB}, {"name", "Parlix Test Adapter B2"},
                                                {"node", QString::fromStdString(b.SlavePath())}}));
}

// The simulated control links its line in a data root of its own; the tool is handed the
// adapter's by-id name and reads through it without a link of its own.
TEST_F(CliPorts, DeviceReadsFromTheControlWithoutAnyLink) {
  // The simulated control gets a data root of its own, so its COM1 link lands there and never in
  // the tool's root.
  QTemporaryDir simRoot;
  QProcessEnvironment simEnv = env_;
  simEnv.insert("PARLIX_HOME", simRoot.path());
  StartSim(1, SmallSet("  240"), {"--dialect", "2"}, &simEnv);
  const QString line = QFile::symLinkTarget(simRoot.path() + "/dosdevices/com1");
  ASSERT_TRUE(line.startsWith("/dev/pts/")) << line.toStdString();
  const QString adapter = dev.byId("usb-Parlix_Sim_Line-if00-port0");
  // The by-id folder under the device folder may not exist yet.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(adapter).path()));
  ASSERT_TRUE(QFile::link(line, adapter));

  const QString out = root.path() + "/out.par";
  // --device overrides any binding; --port 2 only decides the port name, which the service log
  // then shows as COM2.
  CliResult r = Cli({"--device", adapter, "--port", "2", "read-all", file, out});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_TRUE(FileBytes(out).contains("AB 102 WERT C;  255;    0;  240")) << FileBytes(out).toStdString();
  // The tool made no port link of its own in its data root.
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/dosdevices"));
  EXPECT_TRUE(FileBytes(root.path() + "/log/service.log").contains(("COM2 = " + adapter + "  dialect").toUtf8()));

  // Exit 1 because FILE holds 250 and the control 240; without --port the JSON names port 1.
  r = Cli({"--json", "--device", adapter, "compare", file});
  EXPECT_EQ(r.exit, 1) << r.err.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(doc["device"].toString(), adapter);
  EXPECT_EQ(doc["port"].toInt(), 1);
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/dosdevices"));
}

}  // namespace
