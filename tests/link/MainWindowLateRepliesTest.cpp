// Replies that come late (past the reply time-out, after the repeat went out), twice, or
// among noise, through the real windows over a pseudo-terminal: every reply still goes to
// the row of its own request, no refusal is lost or moved, no acceptance is made up.
#include "support/MainWindowTransferFixture.h"

namespace {

constexpr int kLateMs = 700;  // past the 500 ms time-out, well before a second one ends
constexpr int kWaitMs = 30000;

enum class Line { Late, LateTwice, LateNoise };

struct LateCase {
  int dialect;
  Line line;
};

std::string CaseName(const ::testing::TestParamInfo<LateCase>& info) {
  static const char* const kLine[] = {"Late", "LateTwice", "LateNoise"};
  return "Dialect" + std::to_string(info.param.dialect) + kLine[int(info.param.line)];
}

// How a read stores a control's value in a row with limit 255: three digits in the byte
// dialects, the plain number in dialect 2.
QString Shown(int dialect, int value) {
  return dialect == 2 ? QString::number(value).rightJustified(5, QLatin1Char(' '))
                      : "  " + QString::number(value).rightJustified(3, QLatin1Char('0'));
}

QString DifferenceOf(const char* num, const QString& pc, const QString& control) {
  return num + Dots(26) + pc + Dots(18) + control;
}

class LateReplies : public TransferWindow, public ::testing::WithParamInterface<LateCase> {
 protected:
  SimBehaviour behaviour(int lateNumber) const {
    SimBehaviour b;
    b.dialect = GetParam().dialect;
    b.lateNumbers = {{lateNumber, kLateMs}};
    b.twice = GetParam().line == Line::LateTwice;
    b.noise = GetParam().line == Line::LateNoise;
    b.noiseSeed = 7;
    // Every answer takes a while, so the walk is still running when the late one comes.
    b.delayMs = 100;
    return b;
  }
  // The late request was repeated: the case under test did happen.
  void expectRepeated(const QByteArray& number) {
    EXPECT_GE(numbersSent().count(number), 2) << "no time-out for " << number.constData();
  }
  void expectEndedWithoutErrors(qsizetype boxesBefore) {
    EXPECT_EQ(form3->Label1->text(), kDone);
    EXPECT_EQ(lines(), QStringList());
    EXPECT_FALSE(form3->Panel3->isVisible());
    EXPECT_EQ(dialogs::Log().size(), boxesBefore) << "a box came up";
  }
};

// The dialect is searched for with the first row, so the late reply comes after the search.
TEST_P(LateReplies, ReadAllPutsEachValueInItsRow) {
  const int d = GetParam().dialect;
  const QByteArray set = MakeSet(ControlFor(d), FiveRows());
  SimControl& control = startControl(behaviour(104), set);
  const std::map<int, int> values = {{101, 31}, {102, 32}, {104, 34}, {105, 35}, {106, 36}};
  for (const auto& [num, value] : values) control.setValue(QByteArray::number(num), uint16_t(value));
  makeWindows();
  open(set);
  const qsizetype boxes = dialogs::Log().size();
  const QByteArray heading = form->Set.ParWert[3];
  run(form->SpeedButton3, kWaitMs);
  expectRepeated("104");
  for (const auto& [num, value] : values) {
    const int row = form->Set.FindEntry(QByteArray::number(num));
    ASSERT_GT(row, 0);
    SCOPED_TRACE(num);
    EXPECT_EQ(QString::fromLatin1(form->Set.ParWert[row]), Shown(d, value));
    EXPECT_EQ(cell(row), Shown(d, value));
  }
  EXPECT_EQ(form->Set.ParWert[3], heading) << "the heading row";
  expectEndedWithoutErrors(boxes);
}

// Writes get no value replies, so sending those twice changes nothing here.
class LateAcceptance : public LateReplies {};

// The first parameter's acceptance comes late, the second is refused: the refusal is that
// of the second, and only the refused value is missing from the control.
TEST_P(LateAcceptance, WriteAllNamesTheRefusedRowAndWritesTheOthers) {
  const int d = GetParam().dialect;
  const QByteArray set = MakeSet(ControlFor(d), {{"101", "  255", "    1"}, {"102", "  255", "    2"},
                                                 {"103", "  255", "    3"}, {"104", "  255", "    4"},
                                                 {"105", "  255", "    5"}});
  SimBehaviour b = behaviour(101);
  b.refuseNumbers = {{102, 3}};
  SimControl& control = startControl(b, set);
  for (const char* n : {"101", "102", "103", "104", "105"}) control.setValue(n, 0);
  makeWindows();
  open(set);
  // A dialect found before: while searching, a time-out tries the next dialect, no repeat.
  form3->Engine().AssumeLink(d, true);
  const qsizetype boxes = dialogs::Log().size();
  run(form->SpeedButton1, kWaitMs);
  expectRepeated("101");
  const QString refusal = d == 2 ? S("PARAMETERWERT ZU GROSS") : kNotPresent;
  EXPECT_EQ(lines(), QStringList{"102 =     2" + Blanks(16) + refusal});
  EXPECT_EQ(control.value("101"), 1);
  EXPECT_EQ(control.value("102"), 0) << "refused, never taken";
  EXPECT_EQ(control.value("103"), 3);
  EXPECT_EQ(control.value("104"), 4);
  EXPECT_EQ(control.value("105"), 5);
  EXPECT_EQ(form3->Label1->text(), kDone);
  EXPECT_TRUE(form3->Panel3->isVisible());
  EXPECT_EQ(dialogs::Log().size(), boxes);
}

// A late reply of a row that differs; the row behind it is the same in both.
TEST_P(LateReplies, CompareListsExactlyTheRowsThatDiffer) {
  const int d = GetParam().dialect;
  const QByteArray set = MakeSet(ControlFor(d), FiveRows());
  SimControl& control = startControl(behaviour(102), set);
  control.setValue("102", 25);
  control.setValue("105", 57);
  makeWindows();
  open(set);
  const qsizetype boxes = dialogs::Log().size();
  run(form->SpeedButton5, kWaitMs);
  expectRepeated("102");
  EXPECT_EQ(lines(), (QStringList{DifferenceOf("102", "   20", Shown(d, 25)),
                                  DifferenceOf("105", "   50", Shown(d, 57))}));
  EXPECT_EQ(form3->Label1->text(), S(" PC + STEUERUNG NICHT IDENTISCH!"));
  EXPECT_EQ(form->Set.ParWert[2], "   20") << "a compare leaves the table as it is";
  EXPECT_EQ(dialogs::Log().size(), boxes);
}

std::vector<LateCase> Cases(std::initializer_list<Line> lines) {
  std::vector<LateCase> out;
  for (int d : {0, 1, 2})
    for (Line l : lines) out.push_back({d, l});
  return out;
}

INSTANTIATE_TEST_SUITE_P(LateReplies, LateReplies,
                         ::testing::ValuesIn(Cases({Line::Late, Line::LateTwice, Line::LateNoise})), CaseName);
INSTANTIATE_TEST_SUITE_P(LateReplies, LateAcceptance, ::testing::ValuesIn(Cases({Line::Late, Line::LateNoise})),
                         CaseName);

}  // namespace
