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
