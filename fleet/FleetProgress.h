#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// What a fleet run shows while it runs, on standard error. On a terminal: one live line per
// machine (name, dialect, rows done / total, state) that ends in its outcome, redrawn in
// place at most ten times a second; when there are more machines than the terminal has
// lines, a machine's line scrolls up out of the live block once it has ended. Without a
// terminal: one line per machine as it ends, and nothing else.
struct MachineLine {
  QString name;
  int dialect = -1;  // -1: not yet known
  int done = 0;
  int total = 0;
  QString state;     // "waiting", "reading", ... then the outcome
  bool started = false;
  bool ended = false;
};

// The line as shown: name padded to nameWidth, dialect, done / total, state.
QString MachineLineText(const MachineLine& line, qsizetype nameWidth);

class FleetProgress {
 public:
  // Takes what is to be shown; the caller decides how it reaches the stream.
  using Writer = std::function<void(const QByteArray& bytes)>;
  // live: what `write` writes goes to a terminal of rows x columns.
  FleetProgress(Writer write, const QStringList& names, bool live, int rows = 24, int columns = 80);
  FleetProgress(const FleetProgress&) = delete;
  FleetProgress& operator=(const FleetProgress&) = delete;

  // The machine's line now; live, it is drawn with the next redraw.
  void Set(int index, const MachineLine& line);
  // The machine has ended, its state the outcome: drawn (live) or printed (not live) now.
  void Ended(int index, const MachineLine& line);
  // A message of the run (a log that cannot be written, say): above the live lines, which
  // are drawn again below it.
  void Say(const QString& text);
  // Live: the last redraw; the cursor is left below the lines.
  void Finish();

 private:
  void Draw();
  void Put(const QString& text);
  QString Fitted(const QString& text) const;

  Writer write_;
  QList<MachineLine> lines_;
  QList<bool> scrolledOut_;
  bool live_;
  int rows_;
  int columns_;
  qsizetype nameWidth_ = 0;
  int drawn_ = 0;  // lines of the live block on the screen
  QTimer redraw_;
};
