#pragma once
#include <deque>

#include "platform/ui/Dialogs.h"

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
