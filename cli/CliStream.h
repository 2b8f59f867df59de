#pragma once
#include <QByteArray>
#include <cstdio>

// One of a run's output streams (its standard output or standard error). Every write goes
// through it, so that the reason its first failed write gave is kept for the end of the
// run: a later flush of the same stream may fail without saying why again.
class CliStream {
 public:
  explicit CliStream(FILE* file) : file_(file) {}
  CliStream(const CliStream&) = delete;
  CliStream& operator=(const CliStream&) = delete;

  FILE* file() const { return file_; }
  void Write(const QByteArray& bytes);
  // The system's error number of the first write that failed; 0 while none has.
  int FirstError() const { return firstError_; }

 private:
  FILE* file_;
  int firstError_ = 0;
};
