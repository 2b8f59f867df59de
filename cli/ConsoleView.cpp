/*
 * Keeps what the transfer window would show and draws a throttled progress line. CommandStarting
 * resets the state of each command and starts the clock. Status and position changes schedule one
 * single-shot draw. FinishProgress cancels a pending draw and erases the line before other output
 * follows.
 */
#include "cli/ConsoleView.h"

#include <algorithm>

ConsoleView::ConsoleView(FILE* progress) : progress_(progress) {
  drawTimer_.setSingleShot(true);
  QObject::connect(&drawTimer_, &QTimer::timeout, [this] { DrawProgress(); });
}

void ConsoleView::CommandStarting() {
  ended_ = false;
  noAnswer_ = false;
  unwritable_.clear();
  dialectMismatch_ = false;
  panelShown_ = false;
  heading_.clear();
  status_.clear();
  position_ = maximum_ = 0;
  clock_.start();
}

void ConsoleView::SetStatus(const QString& text) {
  status_ = text;
  ProgressChanged();
}

void ConsoleView::SetProgressRange(int, int maximum) { maximum_ = maximum; }

void ConsoleView::SetProgress(int position) {
  position_ = position;
  ProgressChanged();
}

void ConsoleView::ClearResultLines() {
  lines_.clear();
  differenceLines_.clear();
}

void ConsoleView::ShowOk(bool visible) {
  // onEnded fires once per command. Later calls do nothing until CommandStarting clears ended_.
  if (!visible || ended_) return;
  ended_ = true;
  if (onEnded) onEnded();
}

void ConsoleView::CloseWindow() {
  if (onClose) onClose();
}

void ConsoleView::ProgressChanged() {
  // A pending draw will pick up the newest values, so no second one is scheduled. Before the first
  // CommandStarting the clock is invalid and nothing is drawn.
  if (!progress_ || !clock_.isValid() || drawTimer_.isActive()) return;
  // The delay is the interval minus the time since the last draw. Drawn 30 ms ago gives 70 ms;
  // never drawn gives 0, a draw at the next loop pass.
  const qint64 since = drawn_.isValid() ? drawn_.elapsed() : kDrawIntervalMs;
  drawTimer_.start(int(std::max<qint64>(0, kDrawIntervalMs - since)));
}

void ConsoleView::DrawProgress() {
  if (!progress_ || !clock_.isValid()) return;
  drawn_.start();
  const QString line =
      maximum_ > 0 ? QStringLiteral("row %1 of %2  parameter %3  %4 s")
                         .arg(position_)
                         .arg(maximum_)
                         .arg(status_.trimmed())
                         .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
                   : QStringLiteral("parameter %1  %2 s")
                         .arg(status_.trimmed())
                         .arg(clock_.elapsed() / 1000.0, 0, 'f', 1);
  // \r and the erase-to-end sequence keep it on one terminal line.
  fprintf(progress_, "\r%s\x1b[K", line.toUtf8().constData());
  fflush(progress_);
  progressDrawn_ = true;
}

void ConsoleView::FinishProgress() {
  // What was not drawn yet is over: nothing is written into the lines that follow.
  drawTimer_.stop();
  // The line is erased only when one was drawn, so unrelated standard error output is left alone.
  if (!progress_ || !progressDrawn_) return;
  fputs("\r\x1b[K", progress_);
  fflush(progress_);
  progressDrawn_ = false;
}
