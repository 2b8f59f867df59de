// What a read leaves in the main window and on disk: the rows it changed marked and undone as
// one step, and a snapshot of the control after every read-all and compare. The real windows
// over a pseudo-terminal to the simulated control.
#include <QLineEdit>
#include <QMap>
#include <QTest>

#include "link/Snapshots.h"
#include "support/MainWindowTransferFixture.h"

namespace {

// FiveRows in the form the program stores: a comment line for each entry and a memo, so that
// storing it unchanged gives the same bytes. `values` replaces values by number.
QByteArray ProgramSet(const QMap<QByteArray, QByteArray>& values = {}) {
  QByteArrayList lines, comments;
  for (const Param& p : FiveRows()) {
    const bool heading = p.num == ".  ";
    lines << (heading ? QByteArray("AB .   GRUPPE;     ;     ;")
                      : "AB " + p.num + " FUNKTION " + p.num + ";" + p.max + ";    0;" + values.value(p.num, p.wert));
    comments << (heading ? QByteArray() : "KOMMENTAR " + p.num);
  }
  return Crlf(lines + QByteArrayList{ControlFor(2), "#"} + comments +
              QByteArrayList{"#end", "%", "MEMO 1", "MEMO 2", "%end"});
}

class SnapshotWindow : public TransferWindow {
 protected:
  // The set opened, the control holding it in dialect 2 with 102 and 105 changed.
  void SetUp() override {
    TransferWindow::SetUp();
    SimBehaviour b;
    b.dialect = 2;
    startControl(b, ProgramSet());
    sim->setValue("102", 22);
    sim->setValue("105", 55);
    makeWindows();
    open(ProgramSet());
  }

  std::vector<int> marked() const {
    std::vector<int> rows;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
      if (form->StringGrid1->RowMarked(r)) rows.push_back(r);
    return rows;
  }
  QStringList snapshots() const { return SnapshotFiles(root.path() + "/snapshots"); }
  QByteArray snapshot(int i) const { return FileBytes(root.path() + "/snapshots/" + snapshots().value(i)); }
  // The keys in the main window, back in front once the transfer window has closed.
  void keys(Qt::Key key, Qt::KeyboardModifiers mods) {
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form->StringGrid1, key, mods);
  }
  void undo() { keys(Qt::Key_Z, Qt::ControlModifier); }
  QStringList cells() const {
    QStringList out;
    for (int r = 1; r < form->StringGrid1->RowCount(); ++r) out << cell(r);
    return out;
  }
};

TEST_F(SnapshotWindow, ReadAllMarksTheRowsItChangedAndKeepsTheControlsValues) {
  const QStringList opened = cells();
  run(form->SpeedButton3);
  clickOk();
  EXPECT_EQ(marked(), (std::vector<int>{2, 5}));
  EXPECT_EQ(form->ChangedRows->text(), S("* GEÄNDERT: 2"));

  ASSERT_EQ(snapshots().size(), 1);
  EXPECT_EQ(snapshot(0), ProgramSet({{"102", "   22"}, {"105", "   55"}}));
  EXPECT_TRUE(snapshots()[0].endsWith("_DA220_V2.1.par")) << snapshots()[0].toStdString();
  const QString log = QString::fromUtf8(FileBytes(root.path() + "/log/service.log"));
  EXPECT_TRUE(log.contains("\n  snapshot " + root.path() + "/snapshots/" + snapshots()[0] + "\n")) << log.toStdString();

  // One undo takes the whole read back, and sends nothing.
  const qsizetype sent = sim->receivedFrames().size();
  undo();
  EXPECT_EQ(cells(), opened);
  EXPECT_EQ(form->Set.ParWert[2], "   20");
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_FALSE(form->ChangedRows->isVisible());
  RunEventsFor(100);
  EXPECT_EQ(sim->receivedFrames().size(), sent);
  keys(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(cell(5), "   55");
}

TEST_F(SnapshotWindow, CompareKeepsTheControlsValuesAndChangesNoRow) {
  // The set's own comment changed since it was opened: the snapshot is the set as it is now.
  form->StringGrid1->SetRow(4);
  form->KundeParam->setText("NEU");
  form->CloseKundeParam();
  sim->setValue("101", 11);
  run(form->SpeedButton5);
  ASSERT_EQ(lines().size(), 3);
  clickOk();
  ASSERT_EQ(snapshots().size(), 1);
  QByteArray expected = ProgramSet({{"101", "   11"}, {"102", "   22"}, {"105", "   55"}});
  expected.replace("KOMMENTAR 104", "NEU");
  EXPECT_EQ(snapshot(0), expected);
  EXPECT_EQ(marked(), std::vector<int>{4});
}

TEST_F(SnapshotWindow, TakingIntoThePcAndReadOneAreOneStepEach) {
  run(form->SpeedButton5);
  form3->MarkAllClick();
  form3->TakeMarkedClick();
  clickOk();
  EXPECT_EQ(marked(), (std::vector<int>{2, 5}));

  sim->setValue("101", 11);
  form->StringGrid1->SetRow(1);
  run(form->SpeedButton4);
  clickOk();
  EXPECT_EQ(marked(), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(snapshots().size(), 1) << "a read of one row leaves none";

  undo();
  EXPECT_EQ(marked(), (std::vector<int>{2, 5}));
  undo();
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(cell(2), "   20");
}

}  // namespace
