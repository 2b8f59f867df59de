#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QDialog;
class QFontMetrics;
class QWidget;

// The one place through which every message box and every modal dialog is opened.
// Titles and button captions are German in every language. Tests install a responder
// and answer without a person; every request is also kept in a log they can read.
// Every box and dialog opens above every window of the program (the transfer window stays
// on top) and takes the focus: it belongs to the top-most window of ours and shares its
// stay-on-top level.
namespace dialogs {

struct Request {
  enum Type { Message, OpenFile, SaveFile, Modal };
  Type type = Message;
  QString title;          // "Warnung", "Fehler", "Bestätigung" or the application title
  QString text;           // message text, or the dialog's caption
  QString detail;         // message boxes: a second, smaller line under the text (may be empty)
  QStringList buttons;    // captions in order, e.g. {"OK", "Abbrechen"}
  int defaultButton = 0;  // message boxes: the index Enter picks
  QString directory;      // file dialogs: folder to start in
  QString filter;         // file dialogs
  QStringList recent;     // file dialogs: folders to offer beside it, newest first
  // Message boxes: the text as it stands now, for a box whose text follows what goes on
  // while it is shown (a count); the box shows it afresh a few times a second.
  std::function<QString()> follow;
  QDialog* dialog = nullptr;  // Modal: the dialog to run (a responder may set it up)
  QWidget* owner = nullptr;   // the window of ours it opens over; nullptr when none is shown
  bool onTop = false;         // it stays on top, as a window of ours does
};

struct Answer {
  int button = -1;        // index into Request::buttons; -1 = closed without a choice
  QString path;           // file dialogs; empty = cancelled
  int result = 0;         // Modal: the QDialog result code (QDialog::Accepted = 1)
};

using Responder = std::function<Answer(const Request&)>;

// nullptr restores the real dialogs.
void SetResponder(Responder responder);
const std::vector<Request>& Log();
void ClearLog();

// "Warnung", button OK; detail, when given, stands as a second, smaller line below text.
void Warning(const QString& text, const QString& detail = {});
// "Fehler" (or another title, e.g. the application title for unhandled errors), button OK.
void Error(const QString& text, const QString& title = QStringLiteral("Fehler"),
           const QString& detail = {});
// "Bestätigung", buttons OK and Abbrechen; true for OK.
bool ConfirmOkCancel(const QString& text);
// "Bestätigung", buttons &Ja and &Nein; true for Ja.
bool ConfirmYesNo(const QString& text);
// The same box with &Nein as the default, for a question whose Ja throws something away.
// With `follow`, its text is kept up to date while it is shown (Request::follow).
bool ConfirmYesDefaultNo(const QString& text, std::function<QString()> follow = {});

// A box's text as it is laid out: two questions four blanks apart that do not fit on one
// line of `width` pixels stand on two lines, neither broken within.
QString BoxLines(const QString& text, const QFontMetrics& metrics, int width);

// Empty result when cancelled. `recent` folders are offered in the dialog's list of folders
// and its side bar.
QString OpenFileName(QWidget* parent, const QString& directory, const QString& filter,
                     const QStringList& recent = {});
QString SaveFileName(QWidget* parent, const QString& directory, const QString& filter = {},
                     const QStringList& recent = {});

// Runs a modal dialog (print dialog, port selection, ...) and returns its result code.
int RunModal(QDialog* dialog);

}  // namespace dialogs
