#include "cli/ConsoleView.h"

ConsoleView::ConsoleView(FILE* progress) : progress_(progress) {}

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
  DrawProgress();
}

void ConsoleView::SetProgressRange(int, int maximum) { maximum_ = maximum; }

void ConsoleView::SetProgress(int position) {
  position_ = position;
  DrawProgress();
}

void ConsoleView::ClearResultLines() {
  lines_.clear();
  differenceLines_.clear();
}

void ConsoleView::ShowOk(bool visible) {
  if (!visible || ended_) return;
  ended_ = true;
  if (onEnded) onEnded();
}

void ConsoleView::CloseWindow() {
  if (onClose) onClose();
}

void ConsoleView::DrawProgress() {
  if (!progress_ || !clock_.isValid()) return;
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
  if (!progress_ || !progressDrawn_) return;
  fputs("\r\x1b[K", progress_);
  fflush(progress_);
  progressDrawn_ = false;
}
