#pragma once
// A real main window (offscreen, shown and active) over a fresh data root and an empty
// parameter set, with scripted dialogs; files are placed in C:\vivozazi\ and opened and
// stored through the toolbar buttons; rows and fields are clicked with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/TForm1.h"
#include "config/Settings.h"
#include "params/ParameterSet.h"
#include "platform/DataRoot.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

class ParamWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    QApplication::setActiveWindow(form.get());
    dialogs::ClearLog();
  }

  QString folder() const { return platform::HostPath(QStringLiteral("C:\\vivozazi\\")); }
  QString place(const QString& name, const QByteArray& bytes) const {
    const QString path = folder() + name;
    EXPECT_TRUE(PutFile(path, bytes));
    return path;
  }

  void open(const QString& path) {
    script.pushPath(path);
    form->SpeedButton6->click();
  }
  // `bytes` placed as C:\vivozazi\<name> and opened, the dialogs asked so far forgotten.
  void openSet(const QString& name, const QByteArray& bytes) {
    open(place(name, bytes));
    ASSERT_TRUE(form->Set.FileLoaded);
    dialogs::ClearLog();
  }
  // Store, answering the dialogs in turn: the path, then (if given) the overwrite question.
  void store(const QString& path, int overwriteAnswer = -2) {
    script.pushPath(path);
    if (overwriteAnswer != -2) script.pushButton(overwriteAnswer);
    form->SpeedButton7->click();
  }

  void clickRow(int row) {
    TStringGrid* grid = form->StringGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  void clickInto(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2)); }

  // Characters as the keyboard gives them, to whatever has the focus.
  void type(const QString& text) {
    for (const QChar ch : text) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr);
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  }
  // The value cell of a row.
  QString cell(int row) const { return form->StringGrid1->Cells(1, row); }

  std::vector<QString> gridRow(int row) const {
    std::vector<QString> cells;
    for (int c = 0; c < 4; ++c) cells.push_back(form->StringGrid1->Cells(c, row));
    return cells;
  }
  // The memo's paragraphs joined by LF, every character as the memo holds it.
  QString memoText() const {
    QStringList lines;
    for (QTextBlock b = form->Memo->document()->firstBlock(); b.isValid(); b = b.next())
      lines << b.text();
    return lines.join('\n');
  }

  // What an open must leave alone when it does not replace the set.
  struct Snapshot {
    std::vector<QByteArray> comments;
    std::vector<std::vector<QString>> grid;
    QString memo, control, aktFile, kundeParam;
    int row, listEnd;
    bool fileLoaded;
    bool operator==(const Snapshot& o) const {
      return comments == o.comments && grid == o.grid && memo == o.memo && control == o.control &&
             aktFile == o.aktFile && kundeParam == o.kundeParam && row == o.row &&
             listEnd == o.listEnd && fileLoaded == o.fileLoaded;
    }
  };
  Snapshot snapshot() const {
    const ParameterSet& set = form->Set;
    Snapshot s{{set.ParKommentar, set.ParKommentar + kTableSlots}, {}, memoText(), form->Control->text(),
               form->AktFile->text(), form->KundeParam->text(), form->StringGrid1->Row(), set.ListEnd,
               set.FileLoaded};
    for (int r = 0; r < form->StringGrid1->RowCount(); ++r) s.grid.push_back(gridRow(r));
    return s;
  }

  ScopedDataRoot root;
  DialogScript script;
  std::unique_ptr<TForm1> form;
};
