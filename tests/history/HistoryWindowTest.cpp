// The history in the window: the machine's name in the options dialog, the points the
// transfer buttons leave, the history dialog over the real main window (its points, a
// point's differences taken into the grid and undone, the step chart, sharing).
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "history/HistoryFixture.h"
#include "history/MachineNames.h"
#include "history/ui/HistoryDialog.h"
#include "history/ui/StepChart.h"
#include "i18n/HistoryTexts.h"
#include "i18n/ui/TForm2.h"
#include "app/handlers/MainWindowLanguage.h"
#include "params/EditState.h"
#include "support/MainWindowTransferFixture.h"

namespace {

const QDateTime kVisit(QDate(2024, 2, 1), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600);

class HistoryWindow : public TransferWindow {
 protected:
  // The control on COM1 holds FiveRows in dialect 2; the windows open on it.
  void SetUp() override {
    TransferWindow::SetUp();
    SimBehaviour b;
    b.dialect = 2;
    startControl(b, MakeSet(ControlFor(2), FiveRows()));
    makeWindows();
    form2 = new TForm2(form->Config, form->Texts, form.get());
  }

  // A point of `machine` with rows 101..106 of FiveRows at `values`, `days` after kVisit.
  void Point(const QString& machine, const QList<QByteArray>& values, int days) {
    ParamFile set;
    ASSERT_TRUE(ReadParamFile(MakeSet(ControlFor(2), FiveRows()), &set));
    QList<RowOutcome> outcomes;
    for (int i = 0, row = 1; row <= set.entryCount(); ++row) {
      if (set.entries[size_t(row - 1)].num == ".  ") continue;
      outcomes << Outcome(set, RowOutcome::Kind::Read, row, values[i++]);
    }
    history::Keeper keeper("window", root.path() + "/history");
    ASSERT_TRUE(keeper.Keep(set, Facts(machine, TransferCommands::ReadAll, outcomes, kVisit.addDays(days))).committed);
  }

  // Clicks the history button; `act` works the dialog while it is open.
  void withDialog(const std::function<void(HistoryDialog&)>& act) {
    bool opened = false;
    dialogs::SetResponder([&](const dialogs::Request& r) {
      if (r.type == dialogs::Request::Modal)
        if (auto* dialog = qobject_cast<HistoryDialog*>(r.dialog)) {
          opened = true;
          act(*dialog);
          return dialogs::Answer{0, {}, 1};
        }
      ADD_FAILURE() << "unexpected dialog: " << r.text.toStdString();
      return dialogs::Answer{};
    });
    form->SpeedButton12->click();
    dialogs::SetResponder(nullptr);
    EXPECT_TRUE(opened);
  }

  QStringList column(QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
    return out;
  }

  GitIsolation git;
  TForm2* form2 = nullptr;
};

TEST_F(HistoryWindow, DialogShowsPointsAndTakesOneIntoTheTableAsOneUndoStep) {
  Point("M12", {"10", "20", "40", "50", "60"}, 0);
  Point("M12", {"11", "20", "44", "50", "60"}, 30);
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("M12");
  form->StringGrid1->SetRow(4);  // 104
  const QStringList before = {cell(1), cell(2), cell(4), cell(5), cell(6)};

  withDialog([&](HistoryDialog& d) {
    EXPECT_EQ(d.windowTitle(), "HISTORIE: M12");
    EXPECT_EQ(column(d.PointList, 0), QStringList({"2024-03-02 10:00", "2024-02-01 10:00"}));
    EXPECT_EQ(column(d.PointList, 2), QStringList({"read-all", "read-all"}));
    EXPECT_EQ(column(d.PointList, 3), QStringList({"2", "5"}));
    // The newest point against the table: 101 and 104 differ.
    EXPECT_EQ(column(d.DifferenceList, 0), QStringList({"101", "104"}));
    EXPECT_EQ(column(d.DifferenceList, 1), QStringList({"10", "40"}));
    EXPECT_EQ(column(d.DifferenceList, 2), QStringList({"11", "44"}));
    // The oldest equals the table: nothing to take.
    d.ChoosePoint(1);
    EXPECT_EQ(d.DifferenceList->topLevelItemCount(), 0);
    EXPECT_FALSE(d.TakeButton->isEnabled());
    d.ChoosePoint(0);
    ASSERT_TRUE(d.TakeButton->isEnabled());
    d.TakeButton->click();
    EXPECT_EQ(d.StatusLabel->text(), "2 WERTE IN DIE TABELLE ÜBERNOMMEN");
    EXPECT_EQ(d.DifferenceList->topLevelItemCount(), 0);
    // The chart follows the grid's selected parameter.
    EXPECT_EQ(d.ParameterBox->currentData().toByteArray(), "104");
    EXPECT_EQ(d.Chart->Steps().size(), 2);
  });

  EXPECT_EQ((QStringList{cell(1), cell(2), cell(4), cell(5), cell(6)}), QStringList({"   11", "   20", "   44", "   50", "   60"}));
  EXPECT_EQ(form->Set.ParWert[1], "   11");
  EXPECT_TRUE(form->StringGrid1->RowMarked(1));
  EXPECT_TRUE(form->StringGrid1->RowMarked(4));
  EXPECT_EQ(form->Set.Edits.ChangedCount(form->Set), 2);
  // Nothing went to the control; undo takes both back at once.
  EXPECT_TRUE(sim->receivedFrames().isEmpty());
  form->Marks.UndoEdit();
  EXPECT_EQ((QStringList{cell(1), cell(2), cell(4), cell(5), cell(6)}), before);
  EXPECT_EQ(form->Set.Edits.ChangedCount(form->Set), 0);
}

TEST_F(HistoryWindow, StepChartDrawsEachValueUntilTheNextPointAndTheLimits) {
  Point("M12", {"10", "20", "40", "50", "60"}, 0);
  Point("M12", {"10", "20", "200", "50", "60"}, 10);
  Point("M12", {"10", "20", "90", "50", "60"}, 30);
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("M12");
  withDialog([&](HistoryDialog& d) {
    d.ChooseParameter("104");
    StepChart& chart = *d.Chart;
    ASSERT_EQ(chart.Steps().size(), 3);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    const auto color = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // The 2-pixel line covers the value's row or the one next to it.
    const auto line = [&](int x, int y) {
      for (int dy : {-1, 0, 1})
        if (color(x, y + dy) == QColor(0, 0, 160)) return true;
      return false;
    };
    // 200 from day 10 to day 30: drawn halfway between, and nothing at 40 there.
    const QDateTime middle = kVisit.addDays(20);
    EXPECT_TRUE(line(chart.XOf(middle), chart.YOf(200)));
    EXPECT_FALSE(line(chart.XOf(middle), chart.YOf(40)));
    // 40 before day 10, 90 after day 30.
    EXPECT_TRUE(line(chart.XOf(kVisit.addDays(5)), chart.YOf(40)));
    EXPECT_TRUE(line(chart.Plot().right() - 3, chart.YOf(90)));
    // The limits 0 and 255 as red dashes across the plot.
    int red = 0;
    for (int x = chart.Plot().left() + 1; x < chart.Plot().right(); ++x) red += color(x, chart.YOf(255)) == QColor(Qt::red);
    EXPECT_GT(red, chart.Plot().width() / 4);
    EXPECT_LT(red, chart.Plot().width());
  });
}

TEST_F(HistoryWindow, TransferButtonsLeavePointsForTheNamedMachine) {
  sim->setValue("102", 22);
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("  M12 ");
  run(form->SpeedButton3);  // read all
  clickOk();
  sim->setValue("105", 55);
  run(form->SpeedButton5);  // compare
  clickOk();
  history::Repository repo;
  QString why;
  ASSERT_TRUE(repo.Open(root.path() + "/history", false, &why)) << why.toStdString();
  QList<history::Point> points;
  ASSERT_TRUE(history::ListPoints(repo, "M12", &points, &why)) << why.toStdString();
  ASSERT_EQ(points.size(), 2);
  EXPECT_EQ(points[0].command, "compare");
  EXPECT_EQ(points[0].rowsChanged, 1);
  history::PointDiff diff;
  ASSERT_TRUE(history::DiffPoints(repo, "M12", "", "", &diff, &why));
  ASSERT_EQ(diff.rows.size(), 1);
  EXPECT_EQ(diff.rows[0].num, "105");
  EXPECT_EQ(diff.rows[0].after.trimmed(), "55");
}

// Escape in the machine's first read-all leaves no point: the history holds only values the
// control gave. In a later one, the rows not reached keep the earlier point's values, neither
// the window's nor the control's that were never read.
TEST_F(HistoryWindow, EscapeLeavesNoValueTheControlDidNotGive) {
  const auto control = [&](bool silentAt104, uint16_t v101, uint16_t v105) {
    SimBehaviour b;
    b.dialect = 2;
    if (silentAt104) b.silentNumbers = {104};
    startControl(b, MakeSet(ControlFor(2), FiveRows()));
    sim->setValue("101", v101);
    sim->setValue("105", v105);
  };
  const auto escapedRead = [&] {
    form->SpeedButton3->click();
    ASSERT_TRUE(WaitUntil([&] { return numbersSent().contains("104"); }));
    QTest::keyClick(form3, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([this] { return commandEnded(); }));
    clickOk();
  };
  const auto lastPoint = [&] {
    history::Repository repo;
    QString why;
    QByteArray bytes;
    ParamFile file;
    if (!repo.Open(root.path() + "/history", false, &why) || !repo.LastPoint("M12", &bytes) ||
        !ReadParamFile(bytes, &file))
      return QStringList();
    QStringList values;
    for (const ParamEntry& e : file.entries)
      if (e.num != ".  ") values << QString::fromLatin1(e.num + "=" + e.wert.trimmed());
    return values;
  };
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("M12");

  control(true, 11, 50);
  escapedRead();
  if (HasFatalFailure()) return;
  EXPECT_EQ(lastPoint(), QStringList());

  control(false, 11, 50);
  run(form->SpeedButton3);  // read all
  clickOk();
  ASSERT_EQ(lastPoint(), (QStringList{"101=11", "102=20", "104=40", "105=50", "106=60"}));

  // The window's file holds 105 = 77, the control 55; the read stops at 104.
  std::vector<Param> rows = FiveRows();
  rows[4] = {"105", "  255", "   77"};
  const QString path = platform::HostPath(QStringLiteral("C:\\vivozazi\\")) + "TEST.PAR";
  ASSERT_TRUE(PutFile(path, MakeSet(ControlFor(2), rows)));
  script.pushPath(path);
  script.pushButton(0);  // the values read are let go
  form->SpeedButton6->click();
  ASSERT_EQ(form->Set.ParWert[5], "   77");
  control(true, 12, 55);
  escapedRead();
  if (HasFatalFailure()) return;
  EXPECT_EQ(lastPoint(), (QStringList{"101=12", "102=20", "104=40", "105=50", "106=60"}));
}

// Without a name the machine is kept under its control type's; no box interrupts the
// work, and the history dialog says how to name machines.
TEST_F(HistoryWindow, UnnamedMachineIsKeptUnderItsControlTypeAndTheDialogSaysHowToName) {
  open(MakeSet(ControlFor(2), FiveRows()));
  run(form->SpeedButton3);
  QTest::qWait(50);
  clickOk();
  EXPECT_EQ(dialogs::Log().size(), 1u);  // the open dialog only
  EXPECT_EQ(form->History.MachineInHand(), "DA220_V2.1");
  withDialog([&](HistoryDialog& d) {
    EXPECT_EQ(d.windowTitle(), "HISTORIE: DA220_V2.1");
    EXPECT_EQ(d.PointList->topLevelItemCount(), 1);
    EXPECT_EQ(d.StatusLabel->text(), i18n::HistoryTextsOf(1).unnamed.arg("DA220_V2.1"));
  });
  form2->MachineEdit->setText("M12");
  withDialog([&](HistoryDialog& d) {
    EXPECT_EQ(d.windowTitle(), "HISTORIE: M12");
    EXPECT_EQ(d.StatusLabel->text(), i18n::HistoryTextsOf(1).noPoints.arg("M12"));
  });
}

// A name that breaks a rule keeps the options dialog open, with the rule in its language.
struct BadNameCase {
  const char* name;
  QString machine;
  int lang;
  const char* said;
};

class MachineNameField : public HistoryWindow, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(MachineNameField, BadNameNamesTheRuleAndKeepsTheDialog) {
  const BadNameCase& c = GetParam();
  form->Config.Sprache = c.lang;
  form2->MarkLanguage(c.lang);
  form2->show();
  // The field and the history button speak the language chosen.
  i18n::ApplyChosenLanguage(*form, c.lang);
  EXPECT_EQ(form2->MachineLabel->text(), i18n::HistoryTextsOf(c.lang).machineFrame);
  EXPECT_EQ(form->SpeedButton12->text(), i18n::HistoryTextsOf(c.lang).button);
  form2->MachineEdit->setText(c.machine);
  script.pushButton(0);
  form2->Button1->click();
  ASSERT_EQ(script.pending(), 0u);
  EXPECT_EQ(dialogs::Log().back().title, "Fehler");
  EXPECT_EQ(dialogs::Log().back().text, S(c.said));
  EXPECT_TRUE(form2->isVisible());
  form2->MachineEdit->setText("M12");
  form2->Button1->click();
  EXPECT_FALSE(form2->isVisible());
  EXPECT_EQ(form2->MachineName(), "M12");
}

const BadNameCase kBadNames[] = {
    {"SlashGerman", "halle/12", 1, "DER MASCHINENNAME DARF KEIN \"/\" ENTHALTEN"},
    {"DotEnglish", ".m12", 2, "THE MACHINE NAME MUST NOT BEGIN WITH \".\""},
    {"WordFrench", "diff", 3, "LE NOM DE LA MACHINE NE DOIT PAS ÊTRE L'UN DES MOTS diff, show, log, remote, push, pull, approve, drift"},
    {"ControlItalian", "M\t12", 4, "IL NOME DELLA MACCHINA NON DEVE CONTENERE CARATTERI DI CONTROLLO"},
    {"DotSpanish", "..", 5, "EL NOMBRE DE LA MÁQUINA NO DEBE EMPEZAR CON \".\""},
    {"BlankGerman", "halle 12", 1, "DER MASCHINENNAME DARF KEINE LEERZEICHEN ENTHALTEN"},
    {"WindowsDeviceEnglish", "con", 2, "THE MACHINE NAME MUST BE A FILE NAME ON WINDOWS TOO"},
};

INSTANTIATE_TEST_SUITE_P(Names, MachineNameField, ::testing::ValuesIn(kBadNames),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a remote the share says so at once, in the window's language, and where to set
// one; the options dialog sets it, and the next share goes to it.
TEST_F(HistoryWindow, ShareWithoutARemoteSaysSoInTheLanguageAndTheOptionsDialogSetsIt) {
  Point("M12", {"10", "20", "40", "50", "60"}, 0);
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("M12");
  form->Config.Sprache = 3;
  withDialog([&](HistoryDialog& d) {
    d.ShareButton->click();
    EXPECT_FALSE(d.Sharing());
    EXPECT_EQ(d.StatusLabel->text(), S("ÉCHEC DU PARTAGE : AUCUN SERVEUR N'EST DÉFINI (OPTIONS, SERVEUR DE L'HISTORIQUE)"));
  });
  const QString remote = root.path() + "/office.git";
  ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", remote}).exit, 0);
  form2->RemoteEdit->setText(remote);
  form2->KeepChoices();
  history::Repository repo;
  QString why;
  ASSERT_TRUE(repo.Open(root.path() + "/history", false, &why));
  EXPECT_EQ(history::RemoteUrl(repo), remote);
}

TEST_F(HistoryWindow, ShareButtonPullsAndPushesWithoutBlocking) {
  Point("M12", {"10", "20", "40", "50", "60"}, 0);
  Point("M12", {"11", "20", "40", "50", "60"}, 1);
  const QString remote = root.path() + "/office.git";
  ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", remote}).exit, 0);
  {
    history::Repository repo;
    QString why;
    ASSERT_TRUE(repo.Open(root.path() + "/history", false, &why));
    ASSERT_TRUE(history::SetRemote(repo, remote, &why));
  }
  open(MakeSet(ControlFor(2), FiveRows()));
  form2->MachineEdit->setText("M12");
  withDialog([&](HistoryDialog& d) {
    QSignalSpy ended(&d, &HistoryDialog::SharingEnded);
    d.ShareButton->click();
    EXPECT_TRUE(d.Sharing());
    EXPECT_FALSE(d.ShareButton->isEnabled());
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(d.StatusLabel->text(), "AUSGETAUSCHT: 0 EMPFANGEN, 2 GESENDET");
    EXPECT_TRUE(d.ShareButton->isEnabled());
  });
  EXPECT_EQ(git.Git(remote, {"rev-list", "--count", "main"}).out.trimmed(), "2");
}

}  // namespace
