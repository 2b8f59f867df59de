#pragma once
#include <QApplication>

// The application object. A failure that no handler catches ends that handler only: its
// text is shown in the error box (platform/ui/ErrorBox.h) and the program goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
