#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "app/TForm1.h"
#include "i18n/LanguageTables.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

// A fresh data root and scripted dialogs; the main window (with its own settings and
// texts) is made by the test, after it has prepared the configuration file.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override { form.reset(); }

  QString cfgPath() const { return root.hostPath(config::FilePath()); }
  void writeCfg(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(cfgPath()).path());
    QFile f(cfgPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray readCfg() const {
    QFile f(cfgPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  TForm1& make() {
    form = std::make_unique<TForm1>();
    return *form;
  }
  // Which of Image2..Image6 are not hidden, as language numbers.
  std::vector<int> visibleFlags() const {
    std::vector<int> v;
    QWidget* flags[] = {form->Image2, form->Image3, form->Image4, form->Image5, form->Image6};
    for (int i = 0; i < 5; ++i)
      if (!flags[i]->isHidden()) v.push_back(i + 1);
    return v;
  }

  ScopedDataRoot root;
  DialogScript script;
  std::unique_ptr<TForm1> form;
};
