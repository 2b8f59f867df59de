/*
 * Helpers shared by the tests: whole files read and written, and scoped overrides that point
 * PARLIX_HOME, PARLIX_DEV and PARLIX_SYS at temporary folders, each saving the old value in its
 * constructor and restoring or unsetting it in its destructor.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/DataRoot.h"

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool PutFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // False on a failed open, a short write or a failed flush.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

ScopedDataRoot::ScopedDataRoot() {
  // qgetenv gives an empty value both when unset and when set empty, so whether it was set is kept
  // apart for the destructor.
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

ScopedDeviceFolder::ScopedDeviceFolder() {
  hadOld_ = qEnvironmentVariableIsSet("PARLIX_DEV");
  old_ = qgetenv("PARLIX_DEV");
  qputenv("PARLIX_DEV", QFile::encodeName(dir_.path()));
  hadOldSys_ = qEnvironmentVariableIsSet("PARLIX_SYS");
  oldSys_ = qgetenv("PARLIX_SYS");
  qputenv("PARLIX_SYS", QFile::encodeName(sys_.path()));
}

ScopedDeviceFolder::~ScopedDeviceFolder() {
  if (hadOld_) qputenv("PARLIX_DEV", old_);
  else qunsetenv("PARLIX_DEV");
  if (hadOldSys_) qputenv("PARLIX_SYS", oldSys_);
  else qunsetenv("PARLIX_SYS");
}

void ScopedDeviceFolder::markSerial(const QString& name) const {
  PutFile(sys_.path() + "/class/tty/" + name + "/type", "4\n");
}
