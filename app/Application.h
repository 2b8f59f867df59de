#pragma once
#include <QApplication>
#include <functional>

// The application object. A failure that no handler catches ends that handler only: its
// text is shown in an error box under the application title and the program goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one piece of event handling; an exception leaving it is reported in the error box
// (text through ErrorBoxText, title "Parlix PC Software") and false returned instead.
bool DeliverReportingErrors(const std::function<bool()>& deliver);
