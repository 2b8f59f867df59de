#pragma once
#include <QString>
#include <QTemporaryDir>

// A file's bytes, or "<missing>" when it cannot be read.
QByteArray FileBytes(const QString& path);
// Writes bytes to path, making its folder first; false on any failure.
bool PutFile(const QString& path, const QByteArray& bytes);

// A fresh data root for one test: PARLIX_HOME points into a temporary folder that is
// removed afterwards.
class ScopedDataRoot {
 public:
  ScopedDataRoot();
  ~ScopedDataRoot();
  QString path() const { return dir_.path(); }
  QString hostPath(const QString& windowsPath) const;

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool hadOld_ = false;
};

// A fresh folder standing for /dev for one test: PARLIX_DEV points at it (where the serial
// devices are looked for, serial/by-id/ in it too), and it is removed afterwards.
class ScopedDeviceFolder {
 public:
  ScopedDeviceFolder();
  ~ScopedDeviceFolder();
  QString path() const { return dir_.path(); }
  // <folder>/serial/by-id/<name>
  QString byId(const QString& name) const { return path() + "/serial/by-id/" + name; }
  // The folder that stands for /sys beside it says that ttyS `name` has a UART (type 4).
  void markSerial(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QTemporaryDir sys_;
  QByteArray old_, oldSys_;
  bool hadOld_ = false, hadOldSys_ = false;
};
