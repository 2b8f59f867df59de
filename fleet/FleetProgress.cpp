/*
 * Shows fleet progress either as a live block redrawn in place with ANSI cursor codes, or as plain
 * lines written as machines end. Set only stores the line and arms a single-shot timer, so a burst
 * of updates becomes one Draw per 100 ms. Ended, Say and Finish draw at once. drawn_ holds how
 * many lines the last Draw left on screen, so the next one moves the cursor up that far and
 * overwrites them.
 */
#include "fleet/FleetProgress.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int kRedrawMs = 100;
}

QString MachineLineText(const MachineLine& line, qsizetype nameWidth) {
  const QString dialect = line.dialect >= 0 ? QString::number(line.dialect) : QStringLiteral("?");
  // Both counts are padded to the digits of total (at least 1): 7 of 113 shows as "  7/113".
  const int width = int(QString::number(std::max(line.total, 1)).size());
  return QStringLiteral("%1  dialect %2  %3/%4  %5")
      .arg(line.name.leftJustified(nameWidth, QLatin1Char(' ')), dialect,
           QString::number(line.done).rightJustified(width), QString::number(line.total).leftJustified(width),
           line.state);
}

FleetProgress::FleetProgress(Writer write, const QStringList& names, bool live, int rows, int columns)
    : write_(std::move(write)), live_(live), rows_(std::max(rows, 3)), columns_(std::max(columns, 20)) {
  for (const QString& name : names) {
    lines_ << MachineLine{name, -1, 0, 0, QStringLiteral("waiting"), false, false};
    scrolledOut_ << false;
    nameWidth_ = std::max(nameWidth_, name.size());
  }
  redraw_.setSingleShot(true);
  redraw_.setInterval(kRedrawMs);
  QObject::connect(&redraw_, &QTimer::timeout, [this] { Draw(); });
}

void FleetProgress::Set(int index, const MachineLine& line) {
  lines_[index] = line;
  // Not live: nothing is written until the machine ends.
  if (live_ && !redraw_.isActive()) redraw_.start();
}

void FleetProgress::Ended(int index, const MachineLine& line) {
  lines_[index] = line;
  lines_[index].ended = true;
  if (live_) {
    Draw();
  } else {
    Put(MachineLineText(lines_[index], nameWidth_) + QLatin1Char('\n'));
  }
}

void FleetProgress::Say(const QString& text) {
  if (!live_) {
    Put(text + QLatin1Char('\n'));
    return;
  }
  QString over;
  if (drawn_ > 0) over += QStringLiteral("\x1b[%1A").arg(drawn_);
  // Moves up over the block, writes the message, then clears the rest of its line and everything
  // below it; the block is drawn afresh underneath.
  Put(over + QLatin1Char('\r') + text + QStringLiteral("\x1b[K\n\x1b[J"));
  drawn_ = 0;
  Draw();
}

void FleetProgress::Finish() {
  if (!live_) return;
  redraw_.stop();
  Draw();
}

void FleetProgress::Put(const QString& text) { write_(text.toUtf8()); }

// Cut to the terminal's width: a line that wrapped would throw off the lines counted back.
QString FleetProgress::Fitted(const QString& text) const { return text.left(columns_ - 1); }

void FleetProgress::Draw() {
  redraw_.stop();
  // One row stays free for the cursor: with 24 rows, up to 23 machines are all shown.
  const bool allFit = lines_.size() <= rows_ - 1;
  QString text;
  if (drawn_ > 0) text += QStringLiteral("\x1b[%1A").arg(drawn_);
  text += QLatin1Char('\r');
  QStringList block;
  if (allFit) {
    for (const MachineLine& line : lines_) block << MachineLineText(line, nameWidth_);
  } else {
    // Ended machines leave the block for good, above it; the running ones stay in it.
    for (int i = 0; i < lines_.size(); ++i) {
      // An ended line is written once, above the block, and never again, so the terminal scrolls
      // it away.
      if (!lines_[i].ended || scrolledOut_[i]) continue;
      scrolledOut_[i] = true;
      text += Fitted(MachineLineText(lines_[i], nameWidth_)) + QStringLiteral("\x1b[K\n");
    }
    int running = 0, waiting = 0;
    for (const MachineLine& line : lines_) {
      if (line.ended) continue;
      // Started lines fill up to rows_ - 2, leaving one row for the summary line and one for the
      // cursor.
      if (line.started && block.size() < rows_ - 2) {
        block << MachineLineText(line, nameWidth_);
        continue;
      }
      line.started ? ++running : ++waiting;
    }
    if (running + waiting > 0)
      block << QStringLiteral("... %1 more running, %2 waiting").arg(running).arg(waiting);
  }
  for (const QString& line : block) text += Fitted(line) + QStringLiteral("\x1b[K\n");
  text += QStringLiteral("\x1b[J");
  // Lines written above the block are not counted, so the next move up stops at the block's top.
  drawn_ = int(block.size());
  Put(text);
}
