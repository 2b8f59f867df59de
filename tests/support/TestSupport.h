#pragma once
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "platform/Dialogs.h"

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

// Answers dialogs from a queue, in order; a request with no queued answer fails the test
// and is answered with "closed". Every request stays readable in dialogs::Log().
class DialogScript {
 public:
  DialogScript();
  ~DialogScript();
  void push(dialogs::Answer answer) { answers_.push_back(std::move(answer)); }
  void pushButton(int index) { push({index, {}, 0}); }
  void pushPath(const QString& path) { push({0, path, 0}); }
  void pushResult(int result) { push({0, {}, result}); }
  size_t pending() const { return answers_.size(); }

 private:
  std::deque<dialogs::Answer> answers_;
};
