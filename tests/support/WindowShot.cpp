/*
 * The frame of screenshot programs: RunWindowShot makes the application and hands the PNG path to
 * the caller's function, which may use RunEventsAWhile to let windows draw and SaveScreen to grab
 * the screen.
 */
#include "support/WindowShot.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

void RunEventsAWhile(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

bool SaveScreen(const QString& png) {
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(png);
  if (!saved) std::fprintf(stderr, "could not save %s\n", qPrintable(png));
  return saved;
}

int RunWindowShot(int argc, char** argv, const std::function<bool(const QString& png)>& shoot) {
  // Made before argc is checked: QApplication takes its own options out of argc and argv.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <png file>\n", argv[0]);
    return 2;
  }
  return shoot(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
