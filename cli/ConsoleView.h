#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "link/TransferInterfaces.h"

// The transfer window of parlix-cli: it keeps what the window would show, and draws a
// progress line on standard error when that is a terminal.
class ConsoleView : public TransferView {
 public:
  // The progress line is drawn from the event loop, at most once per this interval, with
  // what is in hand then: never between a reply and the frame it lets go out.
  static constexpr int kDrawIntervalMs = 100;

  explicit ConsoleView(FILE* progress = nullptr);

  // Called when the command has ended (OK shown) or the window is to close.
  std::function<void()> onEnded;
  std::function<void()> onClose;

  void CommandStarting() override;
  void SetStatus(const QString& text) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void ValueStored(int, const QByteArray&) override {}
  void ClearResultLines() override;
  void AddResultLine(const QString& line) override { lines_ << line; }
  void DifferenceListed(int index) override { differenceLines_[index] = int(lines_.size()) - 1; }
  void DifferenceLineChanged(int index, const QString& line) override { lines_[differenceLines_[index]] = line; }
  void SetHeading(const QString& text) override { heading_ = text; }
  void ShowResultPanel() override { panelShown_ = true; }
  void ShowOk(bool visible) override;
  void NoAnswer() override { noAnswer_ = true; }
  void CloseWindow() override;
  void ValuesNotWritable(const QStringList& problems) override { unwritable_ = problems; }
  void DialectMismatch() override { dialectMismatch_ = true; }
  // The values the dialect found cannot carry, and whether the control's dialect contradicts
  // the control line, as the last command found.
  const QStringList& unwritable() const { return unwritable_; }
  bool dialectMismatch() const { return dialectMismatch_; }

  const QStringList& lines() const { return lines_; }
  QString status() const { return status_; }
  // The heading as the window shows it: only with the result panel.
  QString shownHeading() const { return panelShown_ ? heading_ : QString(); }
  bool ended() const { return ended_; }
  bool noAnswer() const { return noAnswer_; }
  // Ends the progress line so that nothing else is written into it.
  void FinishProgress();

 private:
  void ProgressChanged();
  void DrawProgress();

  FILE* progress_;
  QElapsedTimer clock_;
  QTimer drawTimer_;
  QElapsedTimer drawn_;  // since the line was last drawn
  QStringList lines_;
  QMap<int, int> differenceLines_;  // difference index -> its line
  QString heading_;
  QString status_;
  bool panelShown_ = false;
  bool ended_ = false;
  bool noAnswer_ = false;
  QStringList unwritable_;
  bool dialectMismatch_ = false;
  int position_ = 0;
  int maximum_ = 0;
  bool progressDrawn_ = false;
};
