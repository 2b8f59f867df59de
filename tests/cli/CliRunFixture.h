#pragma once
// parlix-cli run as a process against parlix-sim, in a fresh data root and a fresh folder
// standing for /dev, for the tests of what the tool prints.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "CliProgramFixture.h"
#include "support/ParamFixtures.h"
#include "support/TestSupport.h"

// The set of parlix-cli's other tests: six entries and a heading.
inline QByteArray SixEntries(const QByteArray& value102 = "  250") { return SmallSet(value102); }

struct CliOutput {
  int exit = -1;
  QByteArray out;
  QString err;
};

class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLIX_HOME", root.path());
    env.insert("PARLIX_DEV", dev.path());
    file = root.path() + "/set.par";
    ASSERT_TRUE(PutFile(file, SixEntries()));
  }
  void TearDown() override {
    for (auto& sim : sims) {
      sim->terminate();
      sim->waitForFinished(5000);
    }
  }

  // A simulated control on COMport of the data root that `simEnv` names, holding `set`.
  void StartSim(int port, const QByteArray& set, const QStringList& options,
                const QProcessEnvironment* simEnv = nullptr) {
    const QString simFile = root.path() + QStringLiteral("/sim%1.par").arg(sims.size());
    ASSERT_TRUE(PutFile(simFile, set));
    auto sim = std::make_unique<QProcess>();
    sim->setProgram(PARLIX_SIM_EXE);
    sim->setArguments(QStringList{"--port", QString::number(port), "--file", simFile} + options);
    sim->setProcessEnvironment(simEnv ? *simEnv : env);
    sim->start();
    ASSERT_TRUE(sim->waitForStarted(5000));
    ASSERT_TRUE(sim->waitForReadyRead(5000)) << sim->readAllStandardError().toStdString();
    sims.push_back(std::move(sim));
  }

  CliOutput Cli(const QStringList& args) {
    QProcess p;
    p.setProgram(PARLIX_CLI_EXE);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    p.start();
    CliOutput r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(60000)) return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  ScopedDataRoot root;
  ScopedDeviceFolder dev;
  QString file;
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> sims;
};
