// A parameter file dropped on the main window (from a file manager) opens as the open
// button opens one: a value being typed is stored first, and changes are asked about.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include "app/TForm1.h"
#include "app/handlers/MainWindowGlue.h"

namespace {

// The one local file a drag carries; empty for anything else (text, a web address, several
// files), which the fields take as they always did.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

// As the open button, a value being typed stored first.
void DropParamFile(TForm1& f, const QString& path) {
  if (!f.CommitPendingEdit()) return;
  f.OpenParamFileAt(path);
  f.StringGrid1->setFocus();
}

class FileDrops : public QObject {
 public:
  explicit FileDrops(TForm1& form) : QObject(&form), f_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedFile(drag->mimeData()).isEmpty()) return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedFile(drop->mimeData());
        if (path.isEmpty()) return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop is over, so that its source is not kept waiting by the questions.
        QTimer::singleShot(0, &f_, [this, path] { DropParamFile(f_, path); });
        return true;
      }
      default: return false;
    }
  }

 private:
  TForm1& f_;
};

}  // namespace

void HookUpDrops(TForm1& f) {
  auto* drops = new FileDrops(f);
  for (QWidget* w : {static_cast<QWidget*>(&f), f.Canvas, f.StringGrid1->viewport(), f.Memo->viewport(),
                     static_cast<QWidget*>(f.AktParWert), static_cast<QWidget*>(f.KundeParam)}) {
    w->setAcceptDrops(true);
    w->installEventFilter(drops);
  }
}
