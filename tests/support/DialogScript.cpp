/*
 * Installs a responder that hands out queued answers front first and fails the test on any dialog
 * with none queued; the destructor removes it.
 */
#include "support/DialogScript.h"

#include <gtest/gtest.h>

DialogScript::DialogScript() {
  // Clears the log so that it holds only this script's dialogs.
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
