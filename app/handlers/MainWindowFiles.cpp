// The main window's glue for its two file commands: open a parameter file into the table and the grid,
// and store the table, the grid's values and the memo into a file.
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <vector>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"
#include "config/RecentFolders.h"
#include "i18n/FixedTexts.h"
#include "params/MemoText.h"
#include "params/ParamFile.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"
#include "platform/DataRoot.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "platform/FileStore.h"

namespace {

// The maker's ready-made files lie here; the open dialog starts in it, all files listed.
const QString kParamFolder = QStringLiteral("C:\\vivozazi\\");
const QString kAllFiles = QStringLiteral("*");

void SelectMemoStart(QPlainTextEdit* memo) {
  QTextCursor cursor = memo->textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

}  // namespace

// Open: nothing of the loaded set changes until a file has been read completely and
// accepted, so a cancelled dialog or a rejected file leaves it loaded and storable.
void TForm1::OpenParamFileAt(const QString& path) {
  TForm1& f = *this;
  QByteArray bytes;
  QString reason;
  if (!ReadWholeFile(path, &bytes, &reason, kMaxParamFileBytes)) {
    ShowErrorBox(reason);
    return;
  }
  ParamFile file;
  ParamFileError error;
  if (!ReadParamFile(bytes, &file, &error)) {
    dialogs::Warning(f.Texts.TxtCannotOpenFile, error.describe());
    return;
  }
  // Asked only now, when the file would really replace the changed set.
  if (!f.Marks.MayDiscardChanges(false)) return;
  f.AktFile->setTextFormat(Qt::PlainText);
  f.AktFile->setText(path);
  f.Set.TakeOver(file);
  f.KundeParam->clear();

  f.Control->setTextFormat(Qt::PlainText);
  f.Control->setText(platform::DecodeCp850(file.control));
  ShowMemoLines(*f.Memo, file.memo);
  if (file.layout == '#') SelectMemoStart(f.Memo);
  f.Set.Edits.Opened(f.Set, ShownTexts(f));
  const int n = file.entryCount();
  f.StringGrid1->SetRowCount(n + 1);
  for (int i = 1; i <= n; ++i) f.StringGrid1->FillRow(f.Set, i);
  f.Marks.ShowEditState();

  // Row 1 may be current already, so select it explicitly.
  f.StringGrid1->SetRow(1);
  f.OpenParam();
  config::RememberFolderOf(path);
}

void ShowMemoLines(QPlainTextEdit& memo, const std::vector<QByteArray>& lines) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const QByteArray& line : lines) texts << MemoLineToText(line);
  memo.setPlainText(texts.join(QLatin1Char('\n')));
}

SetTexts ShownTexts(const TForm1& f) { return {MemoLines(*f.Memo), platform::EncodeCp850(f.Control->text())}; }

// One file line per paragraph of the memo. Display lines of a wrapped paragraph are not
// split: the stored text must not depend on the width of the window.
std::vector<QByteArray> MemoLines(const QPlainTextEdit& memo) {
  std::vector<QByteArray> lines;
  const QTextDocument* doc = memo.document();
  if (doc->isEmpty()) return lines;
  lines.reserve(static_cast<size_t>(doc->blockCount()));
  for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
    lines.push_back(MemoTextToLine(b.text()));
  return lines;
}

void TForm1::SpeedButton6Click() {
  if (!CommitPendingEdit()) return;
  const QString path =
      dialogs::OpenFileName(this, platform::HostPath(kParamFolder), kAllFiles, config::RecentFolders());
  if (!path.isEmpty()) OpenParamFileAt(path);
  StringGrid1->setFocus();
}

void TForm1::SpeedButton7Click() {
  if (!CommitPendingEdit()) return;
  if (!Set.FileLoaded) {
    dialogs::Error(Texts.TxtNoFileLoaded);
    return;
  }
  const QString path = dialogs::SaveFileName(this, LastStorePath, {}, config::RecentFolders());
  if (path.isEmpty()) return;
  LastStorePath = path;
  // What can never be stored over (a device, a pipe, a folder) is refused before any question.
  if (struct stat st {}; ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    ShowErrorBox(NotAFileReason(st.st_mode));
    return;
  }
  // This question is German in every language.
  if (QFileInfo::exists(path) && !dialogs::ConfirmYesNo(i18n::fixed::OverwriteQuestion(path)))
    return;

  // The grid's value cells are the master copy of the values.
  const int n = Set.EntryCount();
  for (int i = 1; i <= n; ++i)
    Set.ParWert[i] = platform::EncodeCp850(StringGrid1->Cells(1, i)).left(5);

  const ParamFile file = Set.ToFile(platform::EncodeCp850(Control->text()), MemoLines(*Memo));
  QString reason;
  if (!StoreParamFile(path, file, &reason)) {
    ShowErrorBox(reason);
    return;
  }
  // Only a file that holds the set is named as the current one.
  AktFile->setTextFormat(Qt::PlainText);
  AktFile->setText(path);
  Set.Edits.Stored(Set, ShownTexts(*this));
  Marks.ShowEditState();
  config::RememberFolderOf(path);
}
