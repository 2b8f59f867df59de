// The main window's value field and file field under the mouse and the eye.
#include <QHelpEvent>
#include <QToolTip>

#include "app/PathLabel.h"
#include "params/MainWindowParamsFixture.h"
#include "support/ParamFixtures.h"

namespace {

using Fields = ParamWindowTest;

TEST_F(Fields, ClickIntoTheEmptyValueFieldTypesFromItsStart) {
  open(place("FIELDS.PAR", MakeFile(3, 0, 0)));
  clickRow(2);
  QLineEdit* field = form->AktParWert;
  ASSERT_TRUE(field->text().isEmpty());
  ASSERT_FALSE(field->inputMask().isEmpty());
  // Right, middle, left: wherever the click lands, the caret stands at the first position.
  for (int x : {field->width() - 4, field->width() / 2, 4}) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x, field->height() / 2));
    EXPECT_EQ(field->cursorPosition(), 0) << "click at " << x;
  }
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
  QTest::keyClicks(field, "42");
  EXPECT_EQ(field->text(), "42");
}

TEST_F(Fields, LongPathKeepsTheFileNameInViewAndWholeInTheToolTip) {
  const QString path = place(
      "LIEFERUNG-2024-KUNDE-MUSTERMANN-NAEHEREI-HALLE-3/MASCHINEN-LINKS/LEDER-3000.PAR",
      MakeFile(3, 0, 0));
  open(path);
  auto* field = qobject_cast<TPathLabel*>(form->AktFile);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), path) << "the print-out and the service log read the whole path";
  const QString shown = field->ShownText();
  EXPECT_TRUE(shown.endsWith("/LEDER-3000.PAR")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(path.left(5))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
  // On screen it is that text: drawn as a plain label with it draws it.
  QLabel plain(shown, field->parentWidget());
  plain.setGeometry(field->geometry());
  plain.setFont(field->font());
  plain.setPalette(field->palette());
  plain.setAlignment(field->alignment());
  EXPECT_EQ(field->grab().toImage(), plain.grab().toImage());

  // Hovering shows the field's hint and the whole path.
  const QPoint at(5, field->height() / 2);
  QHelpEvent hover(QEvent::ToolTip, at, field->mapToGlobal(at));
  QApplication::sendEvent(field, &hover);
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("AUSGEWÄHLTE DATEI\n") + path);
  QToolTip::hideText();
  EXPECT_EQ(form->windowTitle(), "PARLIX PC Software");
}

}  // namespace
