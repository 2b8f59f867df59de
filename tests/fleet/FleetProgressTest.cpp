// What a fleet run shows while it runs: live lines on a terminal, one line per machine as it
// ends without one. The terminal is played back by a small screen model.
#include <gtest/gtest.h>

#include "fleet/FleetProgress.h"
#include "support/TerminalScreen.h"

// Lets gtest print a QString, and each element of a QStringList, as quoted text when an
// expectation fails, so two screens can be compared by eye.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// What the progress wrote, as the terminal would get it.
class Captured {
 public:
  // The writer captures this, so the Captured must outlive every FleetProgress given its writer;
  // chunks are appended in the order they arrive, so bytes() is the whole stream to that point.
  FleetProgress::Writer writer() {
    return [this](const QByteArray& bytes) { data_ += bytes; };
  }
  QByteArray bytes() const { return data_; }

 private:
  QByteArray data_;
};

// The state text becomes the line's last column, and started marks the machine as begun.
MachineLine Running(const QString& name, int dialect, int done, int total, const QString& state) {
  MachineLine l;
  l.name = name;
  l.dialect = dialect;
  l.done = done;
  l.total = total;
  l.state = state;
  l.started = true;
  return l;
}

// Builds on Running, so the outcome lands in the state field and the line also counts as started
// before it is marked ended.
MachineLine EndedLine(const QString& name, int dialect, int done, int total, const QString& outcome) {
  MachineLine l = Running(name, dialect, done, total, outcome);
  l.ended = true;
  return l;
}

TEST(FleetProgress, OnATerminalEachMachineKeepsItsLineUntilItsOutcome) {
  Captured out;
  // The third argument chooses terminal output; the last two are rows and columns, as the 4-row
  // and 30-column tests below show.
  FleetProgress progress(out.writer(), {"press-01", "p2", "press-003"}, true, 24, 80);
  progress.Set(0, Running("press-01", 1, 412, 996, "reading"));
  progress.Set(2, Running("press-003", -1, 0, 996, "reading"));
  progress.Ended(1, EndedLine("p2", -1, 0, 996, "no answer"));
  // The name column is padded to the longest name plus two: "press-003" is 9 characters, so
  // "press-01" gets three spaces. Dialect -1 shows as "?", and done is right-aligned to the width
  // of total, so 0 becomes "  0/996".
  EXPECT_EQ(Screen(out.bytes()), (QStringList{"press-01   dialect 1  412/996  reading",
                                              "p2         dialect ?    0/996  no answer",
                                              "press-003  dialect ?    0/996  reading"}));
  progress.Ended(0, EndedLine("press-01", 1, 996, 996, "done"));
  progress.Ended(2, EndedLine("press-003", 2, 996, 996, "3 different"));
  progress.Finish();
  EXPECT_EQ(Screen(out.bytes()), (QStringList{"press-01   dialect 1  996/996  done",
                                              "p2         dialect ?    0/996  no answer",
                                              "press-003  dialect 2  996/996  3 different"}));
}

TEST(FleetProgress, MoreMachinesThanTheTerminalHasLinesScrollOutAsTheyEnd) {
  Captured out;
  const QStringList names{"m1", "m2", "m3", "m4", "m5", "m6"};
  // Six machines but only four rows, which forces the summary line once more than two are running.
  FleetProgress progress(out.writer(), names, true, 4, 80);
  // Starts m1 to m4, with i as each one's done count.
  for (int i = 0; i < 4; ++i) progress.Set(i, Running(names[i], 0, i, 9, "reading"));
  progress.Ended(1, EndedLine("m2", 0, 9, 9, "done"));
  // Two lines of the four for the running ones, one for the rest.
  EXPECT_EQ(Screen(out.bytes()), (QStringList{"m2  dialect 0  9/9  done", "m1  dialect 0  0/9  reading",
                                              "m3  dialect 0  2/9  reading", "... 1 more running, 2 waiting"}));
  // Once every machine has ended and Finish is called, each final line must appear exactly once
  // among the six scrolled-out lines, with no duplicates left by redraws.
  for (int i : {0, 2, 3, 4, 5}) progress.Ended(i, EndedLine(names[i], 0, 9, 9, "done"));
  progress.Finish();
  const QStringList screen = Screen(out.bytes());
  EXPECT_EQ(screen.size(), 6);
  for (const QString& name : names)
    EXPECT_EQ(screen.count(name + "  dialect 0  9/9  done"), 1) << screen.join('\n').toStdString();
}

TEST(FleetProgress, AMessageGoesAboveTheLiveLines) {
  Captured out;
  FleetProgress progress(out.writer(), {"a", "b"}, true, 24, 80);
  progress.Ended(0, EndedLine("a", 0, 5, 5, "done"));
  // The message is written while b is still live, yet it must end up above a's outcome on the
  // replayed screen.
  progress.Say("parlix-cli: the log cannot be written");
  progress.Ended(1, EndedLine("b", 0, 5, 5, "done"));
  EXPECT_EQ(Screen(out.bytes()), (QStringList{"parlix-cli: the log cannot be written", "a  dialect 0  5/5  done",
                                              "b  dialect 0  5/5  done"}));
}

TEST(FleetProgress, LinesWiderThanTheTerminalAreCut) {
  Captured out;
  // The name is 24 characters and is padded by 2, which leaves room for only the three letters
  // "dia" in the 29 columns used.
  FleetProgress progress(out.writer(), {"a-very-long-machine-name"}, true, 24, 30);
  progress.Ended(0, EndedLine("a-very-long-machine-name", 1, 5, 5, "done"));
  const QStringList screen = Screen(out.bytes());
  ASSERT_EQ(screen.size(), 1);
  EXPECT_EQ(screen[0].toStdString(), "a-very-long-machine-name  dia");  // 29 of 30 columns
}

TEST(FleetProgress, WithoutATerminalOneLinePerMachineAsItEnds) {
  Captured out;
  // Without a terminal, Set writes nothing; only Ended writes, so lines come in the order machines
  // end, not in index order. "p2" is padded to 10, the length of "press-01" plus two.
  FleetProgress progress(out.writer(), {"press-01", "p2"}, false);
  progress.Set(0, Running("press-01", 1, 412, 996, "reading"));
  progress.Ended(1, EndedLine("p2", -1, 0, 996, "no answer"));
  progress.Ended(0, EndedLine("press-01", 1, 996, 996, "done"));
  progress.Finish();
  EXPECT_EQ(out.bytes(), "p2        dialect ?    0/996  no answer\n"
                         "press-01  dialect 1  996/996  done\n");
}

}  // namespace
