// Every window of the program on a real desktop (Xvfb and openbox; desktop-fit-test starts
// it at each screen size and scale factor), each opened at its largest content and in every
// language: the window stands inside the screen's available area, and every button on it can
// be reached by the mouse, inside the screen or scrolled into view. At 100 % every text
// is measured against the field that shows it: none is wider or taller than its field.
// PARLIX_FIT_HISTORY names a folder where the history of 1,000 points is made once and kept
// for the next runs.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "app/handlers/MainWindowLanguage.h"
#include "history/HistoryKeeper.h"
#include "history/ui/HistoryDialog.h"
#include "i18n/ui/TForm2.h"
#include "print/ui/TForm4.h"
#include "serial/ui/ComSelectForm.h"
#include "support/MainWindowTransferFixture.h"

namespace {

constexpr int kDifferences = 500;
constexpr int kPoints = 1000;

bool AtFullSize() {
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  return scale.isEmpty() || scale.toDouble() == 1.0;
}

// 500 rows; the control holds another value in each.
QByteArray LargeSet() {
  std::vector<Param> rows;
  for (int n = 100; n < 100 + kDifferences; ++n) rows.push_back({QByteArray::number(n), " 9999", "   10"});
  return MakeSet(ControlFor(2), rows);
}

std::string Text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Sees a window unexposed. A window hidden a moment ago still says it is exposed until the
// server's unmap is read, and that unmap and the next map may be read in one go: only an
// exposure after an unexposed state is the showing in hand.
class Unexposure : public QObject {
 public:
  explicit Unexposure(QWindow* window) : window_(window), seen_(!window || !window->isExposed()) {
    if (window_) window_->installEventFilter(this);
  }
  bool Seen() const { return seen_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose && !window_->isExposed()) seen_ = true;
    return false;
  }

 private:
  QWindow* window_;
  bool seen_;
};

// The window manager has framed the window: while openbox takes a window in, its frame is
// for a moment not yet sized, and margins measured then are negative.
bool Framed(const QWindow* handle) {
  const QMargins m = handle->frameMargins();
  return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

// The window with its frame, where the server last said it stands. The widget's own place
// and frame are those of its last move: one taken while openbox still built the frame (at
// 0,0 of the frame, or with no frame or an empty one) may stay for good.
QRect FrameOf(const QWidget* w) { return w->windowHandle()->frameGeometry(); }

// Shown, exposed by this showing and framed by the window manager; empty when it
// is, else what did not come.
std::string OnScreen(QWidget* w) {
  const bool shown = w->isVisible();
  Unexposure unexposure(shown ? nullptr : w->windowHandle());
  w->show();
  w->raise();
  w->activateWindow();
  QWindow* handle = w->windowHandle();
  if (!QTest::qWaitFor([&] { return unexposure.Seen() && handle->isExposed(); }, 30000))
    return "no exposure within 30 s";
  if (!QTest::qWaitFor([handle] { return Framed(handle); }, 30000)) {
    const QMargins m = handle->frameMargins();
    return QStringLiteral("not framed within 30 s: the window at %1, frame margins %2 %3 %4 %5")
        .arg(QString::fromStdString(Text(handle->geometry())))
        .arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom())
        .toStdString();
  }
  return {};
}

QString Name(const QWidget* w) {
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// The window stands inside the available area; each of its buttons is brought into view by
// its scroll area and then stands, at least its middle, in the view and on the screen.
void ExpectEveryButtonReachable(QWidget* window, const QString& what) {
  const std::string missing = OnScreen(window);
  ASSERT_TRUE(missing.empty()) << what.toStdString() << " did not come on screen: " << missing;
  // At a scale that is no whole number the frame's size rounds by a pixel or two.
  const QRect screen = window->screen()->availableGeometry().adjusted(-2, -2, 2, 2);
  EXPECT_TRUE(screen.contains(FrameOf(window)))
      << what.toStdString() << ": the window at " << Text(FrameOf(window)) << " is not inside the screen's "
      << screen.width() << "x" << screen.height();
  // What the window's last change of size left to the event loop (the scroll area's range).
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  auto* area = window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(area) << what.toStdString() << " has no room that scrolls";
  int patience = 10000;  // none left after a button not reached: the others are looked at once
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(window) || b->window() != window) continue;
    QRect view, button, seen;
    // A size the window asked for comes back from the server later, and the scroll range with
    // it: the area is asked again as the event loop runs, until the button is in view.
    const bool reached = QTest::qWaitFor(
        [&] {
          area->ensureWidgetVisible(b, 0, 0);
          QCoreApplication::processEvents();
          view = QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
          button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
          seen = view & button;
          return seen.contains(button.center()) && screen.contains(seen);
        },
        patience);
    if (!reached) patience = 0;
    EXPECT_TRUE(reached) << what.toStdString() << ": " << Name(b).toStdString() << " cannot be reached: it stands at "
                         << Text(button) << " in the view at " << Text(view) << " on the screen's " << Text(screen);
  }
}

// The room a button's style gives its text.
QRect TextRoom(const QAbstractButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  option.icon = b->icon();
  option.iconSize = b->iconSize();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QRadioButton*>(b)) element = QStyle::SE_RadioButtonContents;
  if (qobject_cast<const QCheckBox*>(b)) element = QStyle::SE_CheckBoxContents;
  QRect room = b->style()->subElementRect(element, &option, b);
  if (!b->icon().isNull() && qobject_cast<const QPushButton*>(b)) room.setWidth(room.width() - b->iconSize().width() - 4);
  return room;
}

// Every text shown on the window that is wider or taller than its field.
QStringList CutTexts(QWidget* window) {
  QStringList cut;
  auto check = [&cut](const QWidget* w, const QString& text, QSize room, QSize need) {
    if (need.width() > room.width() || need.height() > room.height())
      cut << QStringLiteral("%1 needs %2x%3, has %4x%5")
                 .arg(Name(w).isEmpty() ? text : Name(w))
                 .arg(need.width())
                 .arg(need.height())
                 .arg(room.width())
                 .arg(room.height());
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->window() != window) continue;
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // A path is elided in its middle on purpose (its tool tip shows it whole).
      if (label->text().isEmpty() || label->inherits("TPathLabel") || Qt::mightBeRichText(label->text())) continue;
      const QRect room = label->contentsRect();
      const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
      check(label, label->text(), room.size(), fm.boundingRect(room, flags, label->text()).size());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().isEmpty()) continue;
      if (qobject_cast<QToolButton*>(button)) {
        check(button, button->text(), button->contentsRect().size() - QSize(4, 0),
              QSize(fm.size(Qt::TextShowMnemonic, button->text()).width(), 0));
        continue;
      }
      check(button, button->text(), TextRoom(button).size(), fm.size(Qt::TextShowMnemonic, button->text()));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      if (box->title().isEmpty()) continue;
      check(box, box->title(), QSize(box->width() - 16, box->height()),
            fm.size(Qt::TextShowMnemonic, box->title()));
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int i = 0; i < header->count(); ++i) {
        const QString text = header->model()->headerData(i, header->orientation()).toString();
        if (header->isSectionHidden(i) || text.isEmpty()) continue;
        check(header, text, QSize(header->sectionSize(i), header->height()),
              QSize(header->fontMetrics().horizontalAdvance(text) + 2 * margin, header->fontMetrics().height()));
      }
    }
  }
  return cut;
}

void ExpectNoTextCut(QWidget* window, const QString& what) {
  if (!AtFullSize()) return;
  const QStringList cut = CutTexts(window);
  EXPECT_TRUE(cut.isEmpty()) << what.toStdString() << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
}

// The screen with the window on it, as SHOTS/fit-<picture>-<percent>-<screen>.png, where
// the run was given a folder for pictures.
void Shoot(QWidget* window, const char* picture) {
  const QString dir = qEnvironmentVariable("SHOTS");
  if (dir.isEmpty() || !picture) return;
  const std::string missing = OnScreen(window);
  if (!missing.empty()) {
    ADD_FAILURE() << "the picture " << picture << " cannot be taken: " << missing;
    return;
  }
  // From its top left, as it opens.
  if (auto* area = window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) area->ensureVisible(0, 0);
  QCoreApplication::processEvents();
  QDir().mkpath(dir);
  const QSize screen = window->screen()->size() * window->devicePixelRatio();
  window->screen()->grabWindow(0).save(QStringLiteral("%1/fit-%2-%3-%4x%5.png")
                                           .arg(dir, QString::fromLatin1(picture))
                                           .arg(qRound(window->devicePixelRatio() * 100))
                                           .arg(screen.width())
                                           .arg(screen.height()));
}

void Survey(QWidget* window, const QString& what, const char* picture = nullptr) {
  Shoot(window, picture);
  ExpectEveryButtonReachable(window, what);
  ExpectNoTextCut(window, what);
}

QString InLanguage(const char* window, int lang) { return QStringLiteral("%1 in language %2").arg(window).arg(lang); }

// The history of machine M1: a point for each read-all, values moving, kept in `folder`.
void MakeHistory(const QString& folder, const ParamFile& set) {
  if (QDir(folder).exists(QStringLiteral(".made"))) return;
  QDir().mkpath(folder);
  history::Keeper keeper(QStringLiteral("window"), folder + QStringLiteral("/history"));
  for (int point = 0; point < kPoints; ++point) {
    history::CommandFacts facts;
    facts.machine = QStringLiteral("M1");
    facts.command = TransferCommands::ReadAll;
    facts.comPort = 1;
    facts.device = QStringLiteral("/dev/ttyS0");
    facts.dialect = 2;
    facts.result = CommandResult::Done;
    facts.when = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(3600 * point);
    // The control gives every row (a first point is made only from a whole read); the first
    // five change from point to point.
    for (int row = 1; row <= int(set.entries.size()); ++row) {
      const ParamEntry& e = set.entries[size_t(row - 1)];
      if (e.num == kHeadingNum) continue;
      RowOutcome o;
      o.kind = RowOutcome::Kind::Read;
      o.row = row;
      o.num = e.num;
      o.pc = e.wert;
      o.control = row <= 5 ? QByteArray::number(point % 97 + row) : e.wert;
      facts.outcomes << o;
    }
    keeper.Keep(set, facts);
  }
  PutFile(folder + QStringLiteral("/.made"), "");
}

class EveryWindow : public TransferWindow {
 protected:
  // The port chooser looks for ports here, never in the system's /dev.
  ScopedDeviceFolder devices;
};

// The transfer window after a compare with 500 differences (result lines, the buttons under
// them, OK), and every other window, in every language.
TEST_F(EveryWindow, FitsTheScreenAndShowsItsTextsWhole) {
  const QByteArray set = LargeSet();
  SimBehaviour b;
  b.dialect = 2;
  b.pace = true;
  SimControl& control = startControl(b, set);
  for (int n = 100; n < 100 + kDifferences; ++n) control.setValue(QByteArray::number(n), 20);
  makeWindows();
  open(set);
  auto* options = new TForm2(form->Config, form->Texts, form.get());
  auto* print = new TForm4(form->Config, form->Texts, form->Set, form.get());
  run(form->SpeedButton5, 600000);
  ASSERT_EQ(form3->ListBox1->count(), kDifferences);
  ASSERT_TRUE(form3->WriteMarkedButton->isVisibleTo(form3));

  const QString historyFolder = qEnvironmentVariable("PARLIX_FIT_HISTORY", root.path() + QStringLiteral("/fit"));
  ParamFile table;
  ASSERT_TRUE(ReadParamFile(set, &table));
  MakeHistory(historyFolder, table);

  HistoryDialog history(form.get());
  history.TableNow = [&table] { return table; };
  for (int lang = 1; lang <= 5; ++lang) {
    options->ApplyToMainWindow = [this](int l) { i18n::ApplyChosenLanguage(*form, l); };
    options->MarkLanguage(lang);
    Survey(form.get(), InLanguage("the main window", lang));

    form3->View().ApplyLanguage(lang);
    Survey(form3, InLanguage("the transfer window", lang), lang == 1 ? "transfer" : nullptr);

    Survey(options, InLanguage("the options dialog", lang));
    options->hide();

    print->show();
    print->FormActivate();
    Survey(print, InLanguage("the print options dialog", lang));
    print->hide();

    history.ShowMachine(QStringLiteral("M1"), false, "101", lang, historyFolder + QStringLiteral("/history"));
    ASSERT_EQ(history.PointList->topLevelItemCount(), kPoints);
    history.ChoosePoint(0);
    Survey(&history, InLanguage("the history dialog", lang));
    history.hide();
  }

  auto* chooser = new TComSelectForm(form.get());
  Survey(chooser, QStringLiteral("the port chooser"));
  clickOk();
  // The history dialog's picture without the transfer window, which stays on top.
  history.ShowMachine(QStringLiteral("M1"), false, "101", 1, historyFolder + QStringLiteral("/history"));
  history.ChoosePoint(0);
  Shoot(&history, "history");
}

}  // namespace
