// parlix-cli's progress line: drawn from the event loop with what is in hand then, never
// inside the engine's step between a reply and the frame it lets go out, and no more often
// than a terminal can show.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "cli/ConsoleView.h"
#include "support/PtyPort.h"

namespace {

// The view drawing into a file that stands for the terminal.
class ProgressLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(file_, nullptr);
    view.CommandStarting();
    view.SetProgressRange(0, 996);
  }
  QByteArray Written() const {
    fflush(file_.get());
    rewind(file_.get());
    QByteArray all;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, file_.get())) > 0;) all.append(buf, qsizetype(n));
    return all;
  }
  // The lines drawn so far, each without its \r and erase sequence.
  QList<QByteArray> Drawn() const {
    QList<QByteArray> lines;
    for (const QByteArray& piece : Written().split('\r'))
      if (!piece.isEmpty()) lines << piece.chopped(piece.endsWith("\x1b[K") ? 3 : 0);
    return lines;
  }
  // One frame of a read-all: its number goes out, then its value is taken.
  void Row(int row) {
    view.SetStatus(QStringLiteral(" %1").arg(row, 3, 10, QLatin1Char('0')));
    view.SetProgress(row);
  }

  std::unique_ptr<FILE, int (*)(FILE*)> file_{tmpfile(), fclose};
  ConsoleView view{file_.get()};
};

TEST_F(ProgressLine, NothingIsWrittenInsideAStepAndTheLoopDrawsTheLatestOnce) {
  for (int row = 1; row <= 500; ++row) Row(row);
  EXPECT_TRUE(Written().isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return !Written().isEmpty(); }, 3000));
  RunEventsFor(50);
  const QList<QByteArray> lines = Drawn();
  ASSERT_EQ(lines.size(), 1) << Written().toStdString();
  EXPECT_TRUE(lines[0].startsWith("row 500 of 996  parameter 500  ")) << lines[0].toStdString();
}

TEST_F(ProgressLine, AChangeSoonAfterADrawWaitsForTheIntervalAndIsNotLost) {
  // Started before the first draw, however late this test sees it: the second draw cannot
  // come sooner than an interval after this, on any machine.
  QElapsedTimer beforeFirst;
  beforeFirst.start();
  Row(1);
  ASSERT_TRUE(WaitUntil([&] { return Drawn().size() == 1; }, 3000));
  Row(2);
  Row(3);
  ASSERT_TRUE(WaitUntil([&] { return Drawn().size() == 2; }, 3000));
  // A coarse timer may fire up to 5 % early.
  EXPECT_GE(beforeFirst.elapsed(), ConsoleView::kDrawIntervalMs * 9 / 10);
  EXPECT_TRUE(Drawn().last().startsWith("row 3 of 996  parameter 003  ")) << Drawn().last().toStdString();
}

TEST_F(ProgressLine, FinishedBeforeItsDrawLeavesNothingBehind) {
  Row(1);
  view.FinishProgress();
  RunEventsFor(2 * ConsoleView::kDrawIntervalMs);
  EXPECT_TRUE(Written().isEmpty()) << Written().toStdString();
}

}  // namespace
