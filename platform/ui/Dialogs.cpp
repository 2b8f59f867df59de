#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace dialogs {
namespace {

Responder g_responder;
std::vector<Request> g_log;

// Every request is logged; true when a responder answered it in place of a person.
bool Scripted(const Request& request, Answer* answer) {
  g_log.push_back(request);
  if (!g_responder) return false;
  *answer = g_responder(request);
  return true;
}

Request FileRequest(Request::Type type, const QString& directory, const QString& filter) {
  Request request;
  request.type = type;
  request.directory = directory;
  request.filter = filter;
  return request;
}

int ShowBox(QMessageBox::Icon icon, const Request& request) {
  QMessageBox box(icon, request.title, request.text);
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
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return -1;
}

int Message(QMessageBox::Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, const QString& detail = {}, int defaultButton = 0) {
  Request request;
  request.type = Request::Message;
  request.title = title;
  request.text = text;
  request.detail = detail;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  Answer answer;
  return Scripted(request, &answer) ? answer.button : ShowBox(icon, request);
}

}  // namespace

void SetResponder(Responder responder) { g_responder = std::move(responder); }
const std::vector<Request>& Log() { return g_log; }
void ClearLog() { g_log.clear(); }

void Warning(const QString& text, const QString& detail) {
  Message(QMessageBox::Warning, QStringLiteral("Warnung"), text, {QStringLiteral("OK")}, detail);
}

void Error(const QString& text, const QString& title) {
  Message(QMessageBox::Critical, title, text, {QStringLiteral("OK")});
}

bool ConfirmOkCancel(const QString& text) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("OK"), QStringLiteral("Abbrechen")}) == 0;
}

bool ConfirmYesNo(const QString& text) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein")}) == 0;
}

bool ConfirmYesDefaultNo(const QString& text) {
  return Message(QMessageBox::Question, QStringLiteral("Bestätigung"), text,
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein")}, {}, 1) == 0;
}

QString OpenFileName(QWidget* parent, const QString& directory, const QString& filter) {
  Answer answer;
  if (Scripted(FileRequest(Request::OpenFile, directory, filter), &answer)) return answer.path;
  return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
}

QString SaveFileName(QWidget* parent, const QString& directory, const QString& filter) {
  Answer answer;
  if (Scripted(FileRequest(Request::SaveFile, directory, filter), &answer)) return answer.path;
  // The program asks its own overwrite question.
  return QFileDialog::getSaveFileName(parent, QString(), directory, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

int RunModal(QDialog* dialog) {
  Request request;
  request.type = Request::Modal;
  request.text = dialog ? dialog->windowTitle() : QString();
  request.dialog = dialog;
  Answer answer;
  if (Scripted(request, &answer)) return answer.result;
  return dialog ? dialog->exec() : 0;
}

}  // namespace dialogs
