#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/DataRoot.h"

ScopedDataRoot::ScopedDataRoot() {
  hadOld_ = qEnvironmentVariableIsSet("PARLIX_HOME");
  old_ = qgetenv("PARLIX_HOME");
  qputenv("PARLIX_HOME", QFile::encodeName(dir_.path()));
}

ScopedDataRoot::~ScopedDataRoot() {
  if (hadOld_) qputenv("PARLIX_HOME", old_);
  else qunsetenv("PARLIX_HOME");
}

QString ScopedDataRoot::hostPath(const QString& windowsPath) const {
  return platform::HostPath(windowsPath);
}

DialogScript::DialogScript() {
  dialogs::ClearLog();
  dialogs::SetResponder([this](const dialogs::Request& request) {
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected dialog: " << request.title.toStdString() << " / "
                    << request.text.toStdString();
      return dialogs::Answer{};
    }
    dialogs::Answer a = answers_.front();
    answers_.pop_front();
    return a;
  });
}

DialogScript::~DialogScript() { dialogs::SetResponder(nullptr); }
