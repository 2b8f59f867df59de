#include "platform/ui/Dialogs.h"
#include "platform/ui/SideBar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QUrl>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace dialogs {
namespace {

// Boxes are the application's: its responder and its log are a child of the application
// object, made at first use and gone with it.
class Desk : public QObject {
 public:
  static constexpr const char* kName = "parlix-dialogs";
  explicit Desk(QObject* app) : QObject(app) { setObjectName(QLatin1String(kName)); }
  Responder responder;
  std::vector<Request> log;
};

Desk* DeskOf(QCoreApplication* app) {
  if (!app) return nullptr;
  // Found by its name, which only this object carries.
  QObject* desk = app->findChild<QObject*>(QLatin1String(Desk::kName), Qt::FindDirectChildrenOnly);
  return desk ? static_cast<Desk*>(desk) : new Desk(app);
}

Desk* TheDesk() { return DeskOf(QCoreApplication::instance()); }

// Every request is logged; true when a responder answered it in place of a person.
bool Scripted(const Request& request, Answer* answer) {
  Desk* desk = TheDesk();
  if (!desk) return false;
  desk->log.push_back(request);
  if (!desk->responder) return false;
  *answer = desk->responder(request);
  return true;
}

bool Shown(const QWidget* w, const QWidget* except) {
  if (!w || w == except || !w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

bool StaysOnTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// The visible window of ours that stands highest: a running modal dialog, else a window
// that stays on top, else the active window, else any shown one.
QWidget* TopWindow(const QWidget* except = nullptr) {
  if (QWidget* modal = QApplication::activeModalWidget(); Shown(modal, except)) return modal;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows)
    if (Shown(w, except) && StaysOnTop(w)) return w;
  if (QWidget* active = QApplication::activeWindow(); Shown(active, except)) return active;
  for (QWidget* w : windows)
    if (Shown(w, except)) return w;
  return nullptr;
}

// Where a box or dialog opens: over the top-most window, on its level.
void Place(Request* request, const QWidget* except = nullptr) {
  request->owner = TopWindow(except);
  request->onTop = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (Shown(w, except) && StaysOnTop(w)) request->onTop = true;
}

// Raised and given the focus once it is on screen, so that the keys reach it at once.
void TakeFocusWhenShown(QWidget* window) {
  QTimer::singleShot(0, window, [window] {
    window->raise();
    window->activateWindow();
  });
}

// Over `owner` as the window manager sees it, on its level, without belonging to it: an
// owner that goes away meanwhile (the splash ends itself) must not take the box with it.
void StandOver(QWidget* box, const Request& request) {
  box->setWindowFlag(Qt::WindowStaysOnTopHint, request.onTop);
  if (!request.owner || !request.owner->windowHandle()) return;
  box->winId();  // the native window exists now and can name its owner
  box->windowHandle()->setTransientParent(request.owner->windowHandle());
  box->adjustSize();
  box->move(request.owner->frameGeometry().center() - box->rect().center());
}

// The room a message box's lines get before Qt wraps them.
constexpr int kBoxLineWidth = 500;

// Wide enough for its title, which the window manager would otherwise cut ("Parli… ware"):
// the title in a bold face and the room of the frame's buttons beside it.
void RoomForTitle(QMessageBox* box, const QString& title) {
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  if (!grid) return;
  QFont bold = box->font();
  bold.setBold(true);
  const int width = QFontMetrics(bold).horizontalAdvance(title) + 160;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

int ShowBox(QMessageBox::Icon icon, const Request& request) {
  QMessageBox box(icon, request.title, QString());
  const auto shownText = [&box](const QString& text) {
    return BoxLines(text, box.fontMetrics(), kBoxLineWidth);
  };
  box.setText(shownText(request.text));
  QTimer follower;
  if (request.follow) {
    QObject::connect(&follower, &QTimer::timeout, &box, [&] {
      const QString now = shownText(request.follow());
      if (now != box.text()) box.setText(now);
    });
    follower.start(250);
  }
  if (!request.detail.isEmpty()) {
    box.setInformativeText(request.detail);
    // The detail stands below the message, a little smaller, as the reason for it.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      QFont small = label->font();
      small.setPointSizeF(small.pointSizeF() * 0.85);
      label->setFont(small);
    }
  }
  std::vector<QPushButton*> buttons;
  for (int i = 0; i < request.buttons.size(); ++i) {
    // The first button is the accepting one; a second one rejects (Escape picks it).
    const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    buttons.push_back(box.addButton(request.buttons[i], role));
  }
  if (request.defaultButton >= 0 && static_cast<size_t>(request.defaultButton) < buttons.size())
    box.setDefaultButton(buttons[static_cast<size_t>(request.defaultButton)]);
  if (buttons.size() > 1) box.setEscapeButton(buttons.back());
  RoomForTitle(&box, request.title);
  StandOver(&box, request);
  TakeFocusWhenShown(&box);
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return -1;
}

int Message(QMessageBox::Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, const QString& detail = {}, int defaultButton = 0,
            std::function<QString()> follow = {}) {
  Request request;
  request.follow = std::move(follow);
  request.type = Request::Message;
  request.title = title;
  request.text = text;
  request.detail = detail;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  Place(&request);
  Answer answer;
  return Scripted(request, &answer) ? answer.button : ShowBox(icon, request);
}

Request FileRequest(Request::Type type, const QString& directory, const QString& filter,
                    const QStringList& recent) {
  Request request;
  request.type = type;
  request.directory = directory;
  request.filter = filter;
  request.recent = recent;
  Place(&request);
  return request;
}

// A dialog runs on the level of the top-most window, and leaves its own level as it was.
int Exec(QDialog* dialog, bool onTop) {
  const bool wasOnTop = StaysOnTop(dialog);
  if (onTop != wasOnTop) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  TakeFocusWhenShown(dialog);
  const int result = dialog->exec();
  if (onTop != wasOnTop) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, wasOnTop);
  return result;
}

QString RunFileDialog(const Request& request, QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString(), request.directory, request.filter);
  dialog.setAcceptMode(mode);
  // The folders used lately: in the list of folders, and in the side bar under the start.
  dialog.setHistory(request.recent);
  QList<QUrl> side = ExistingFolders(dialog.sidebarUrls());
  const QString start = QFileInfo(request.directory).isDir() ? request.directory : QFileInfo(request.directory).path();
  for (const QString& folder : QStringList{start} + request.recent) {
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(folder));
    if (QFileInfo(folder).isDir() && !side.contains(url)) side << url;
  }
  dialog.setSidebarUrls(side);
  if (mode == QFileDialog::AcceptOpen) {
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (Exec(&dialog, request.onTop) != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

}  // namespace

QList<QUrl> ExistingFolders(const QList<QUrl>& urls) {
  QList<QUrl> kept;
  for (const QUrl& url : urls)
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) kept << url;
  return kept;
}

void SetResponder(Responder responder) {
  if (Desk* desk = TheDesk()) desk->responder = std::move(responder);
}

const std::vector<Request>& Log() {
  static const std::vector<Request> kNone;
  const Desk* desk = TheDesk();
  return desk ? desk->log : kNone;
}

void ClearLog() {
  if (Desk* desk = TheDesk()) desk->log.clear();
}

void Warning(const QString& text, const QString& detail) {
  Message(QMessageBox::Warning, QStringLiteral("Warnung"), text, {QStringLiteral("OK")}, detail);
}

void Error(const QString& text, const QString& title, const QString& detail) {
  Message(QMessageBox::Critical, title, text, {QStringLiteral("OK")}, detail);
}

bool ConfirmOkCancel(const QString& text) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("OK"), QStringLiteral("Abbrechen")}) == 0;
}

bool ConfirmYesNo(const QString& text) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein")}) == 0;
}

bool ConfirmYesDefaultNo(const QString& text, std::function<QString()> follow) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein")}, {}, 1, std::move(follow)) == 0;
}

QString BoxLines(const QString& text, const QFontMetrics& metrics, int width) {
  const QString gap(4, QLatin1Char(' '));
  if (!text.contains(gap) || metrics.horizontalAdvance(text) <= width) return text;
  QStringList questions = text.split(gap);
  for (QString& q : questions) q.replace(QLatin1Char(' '), QChar(0x00A0));
  return questions.join(QLatin1Char('\n'));
}

QString OpenFileName(QWidget* parent, const QString& directory, const QString& filter,
                     const QStringList& recent) {
  const Request request = FileRequest(Request::OpenFile, directory, filter, recent);
  Answer answer;
  if (Scripted(request, &answer)) return answer.path;
  return RunFileDialog(request, parent, QFileDialog::AcceptOpen);
}

QString SaveFileName(QWidget* parent, const QString& directory, const QString& filter,
                     const QStringList& recent) {
  const Request request = FileRequest(Request::SaveFile, directory, filter, recent);
  Answer answer;
  if (Scripted(request, &answer)) return answer.path;
  return RunFileDialog(request, parent, QFileDialog::AcceptSave);
}

int RunModal(QDialog* dialog) {
  Request request;
  request.type = Request::Modal;
  request.text = dialog ? dialog->windowTitle() : QString();
  request.dialog = dialog;
  Place(&request, dialog);
  Answer answer;
  if (Scripted(request, &answer)) return answer.result;
  return dialog ? Exec(dialog, request.onTop) : 0;
}

}  // namespace dialogs
