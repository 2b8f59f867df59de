#include "link/ui/TForm3.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "i18n/FixedTexts.h"
#include "i18n/LanguageTables.h"
#include "i18n/Texts.h"
#include "link/SerialLink.h"
#include "link/TransferStop.h"
#include "link/ui/WritableCheck.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "platform/Cp850.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/WindowRoom.h"
#include "serial/ui/LightController.h"
#include "serial/SerialPort.h"
#include "serial/ui/StatusLight.h"
#include "serial/ui/WindowHooks.h"

namespace {

void SetColors(QWidget* w, const QColor& text, const QColor& background) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::Base, background);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

QFrame* PicturePanel(QWidget* parent, const char* picture) {
  auto* panel = new QFrame(parent);
  panel->setGeometry(44, 48, 336, 134);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* image = new QLabel(panel);
  image->setGeometry(18, 27, 300, 100);
  image->setPixmap(RenderPicture(QStringLiteral(":/pictures/%1.svg").arg(picture), image->size()));
  return panel;
}

// Window heights without and with the result panel.
constexpr int kWidth = 420;
constexpr int kCompactHeight = 292;
constexpr int kFullHeight = 484;
constexpr int kApplyRowHeight = 34;  // the buttons under the list
constexpr int kStopLineHeight = 20;  // a line under the status line after a stop

// Runs `step` in `context` once `window` is on screen (at once when there is none or it is).
class WhenShown : public QObject {
 public:
  WhenShown(QWidget* window, QObject* context, std::function<void()> step)
      : QObject(context), window_(window), step_(std::move(step)) {
    if (!window_ || window_->isVisible()) {
      Run();
      return;
    }
    window_->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) {
      window_->removeEventFilter(this);
      Run();
    }
    return false;
  }

 private:
  void Run() {
    QTimer::singleShot(0, parent(), step_);
    deleteLater();
  }
  QWidget* window_;
  std::function<void()> step_;
};

}  // namespace

TForm3::TForm3(const config::Settings& settings, i18n::Texts& texts, ParameterSet& set, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), settings_(settings), texts_(texts), set_(set) {
  setWindowTitle(i18n::DesignTransferCaption());
  setFont(FormFont());
  setModal(false);
  room_ = new WindowRoom(this, QSize(kWidth, kCompactHeight), false);
  QWidget* canvas = room_->Canvas();

  SerialPort1 = new TSerialPort(this);
  InstallSerialWindowHooks(*SerialPort1);
  LightController1 = new TLightController(this);
  StatusLight1 = new TStatusLight(canvas);
  StatusLight1->setGeometry(29, 48, 10, 134);
  StatusLight2 = new TStatusLight(canvas);
  StatusLight2->setGeometry(385, 48, 10, 134);
  LightController1->Lights.RXDLight = StatusLight1;
  LightController1->Lights.TXDLight = StatusLight2;
  LightController1->RXDOffTimeout = 0;
  LightController1->TXDOffTimeout = 0;
  // Before the controller first watches, so that it passes the bytes on to this handler.
  SerialPort1->OnDataAvail = [this](TSerialPort* cp, uint16_t count) { SerialPort1DataAvail(cp, count); };
  LightController1->SetPort(SerialPort1);

  Panel1 = PicturePanel(canvas, "pc-to-control");
  Panel2 = PicturePanel(canvas, "control-to-pc");
  Panel2->hide();

  ProgressBar1 = new QProgressBar(canvas);
  ProgressBar1->setGeometry(29, 196, 366, 18);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Label1 = new QLabel(canvas);
  Label1->setGeometry(29, 220, 366, 20);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QFont status = Label1->font();
  status.setBold(true);
  Label1->setFont(status);
  StopDetails = new QLabel(canvas);
  StopDetails->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  StopDetails->setFont(status);
  StopDetails->hide();

  Panel3 = new QFrame(canvas);
  Panel3->setGeometry(8, 250, 404, 190);
  SetColors(Panel3, Qt::white, Qt::black);
  Label5 = new QLabel(Panel3);
  Label5->setGeometry(0, 0, 404, 22);
  SetColors(Label5, Qt::white, Qt::red);
  QFont heading = Label5->font();
  heading.setBold(true);
  Label5->setFont(heading);
  ListBox1 = new QListWidget(Panel3);
  ListBox1->setGeometry(0, 22, 404, 168);
  ListBox1->setFrameStyle(QFrame::NoFrame);
  // The lines are a table: a fixed-width font of the system, at the list's size, keeps
  // their full stops and texts in columns.
  QFont fixed(QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setPixelSize(ListBox1->font().pixelSize());
  ListBox1->setFont(fixed);
  // Only difference lines can be marked: click, Ctrl/Shift-click, Shift+arrows, Ctrl+A.
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setFocusPolicy(Qt::StrongFocus);
  SetColors(ListBox1, Qt::white, Qt::black);
  Panel3->hide();

  MarkAllButton = new QPushButton(canvas);
  WriteMarkedButton = new QPushButton(canvas);
  TakeMarkedButton = new QPushButton(canvas);
  for (QPushButton* b : {MarkAllButton, WriteMarkedButton, TakeMarkedButton}) {
    b->setAutoDefault(false);
    b->hide();
  }
  connect(MarkAllButton, &QPushButton::clicked, this, &TForm3::MarkAllClick);
  connect(WriteMarkedButton, &QPushButton::clicked, this, &TForm3::WriteMarkedClick);
  connect(TakeMarkedButton, &QPushButton::clicked, this, &TForm3::TakeMarkedClick);
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    const bool any = !view_.MarkedDifferences().isEmpty();
    WriteMarkedButton->setEnabled(any);
    TakeMarkedButton->setEnabled(any);
  });
  view_.ApplyLanguage(settings_.Sprache);

  OK = new QPushButton(i18n::fixed::OkCaption(), canvas);
  OK->hide();
  connect(OK, &QPushButton::clicked, this, &TForm3::OKClick);

  Timer1 = new QTimer(this);
  connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);

  port_ = std::make_unique<SerialTransferPort>(SerialPort1);
  timer_ = MakeReplyTimer(Timer1);
  engine_ = std::make_unique<TransferEngine>(set_, texts_, *port_, *timer_, view_);
  recorder_.onEnded = [this](ServiceRecord& record) {
    if (Hooks.OnCommandEnded) Hooks.OnCommandEnded(record);
    serviceLog_.Keep(record);
  };
  // The box waits until the step that wrote the log is over, so the engine never runs
  // inside it.
  serviceLog_.onFailure = [this](const QString& message) {
    QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
  };
  engine_->SetRecorder(&recorder_);
  LayOut();

  SerialPort1->SetComNumber(static_cast<uint16_t>(settings_.ComPort));
  // The port opens now where nobody is asked, off the event loop so that start-up goes on
  // meanwhile. Its error box, and the port chooser for port 0, come once the main window is
  // on screen, over it; start-up goes on with the port closed.
  if (settings_.ComPort == 0) {
    ReportStartUpPort(nullptr);
    return;
  }
  SerialPort1->OpenAhead([this] {
    try {
      SerialPort1->SetOpen(true);
    } catch (...) {
      ReportStartUpPort(std::current_exception());
    }
  });
}

// Without a failure: port 0, whose open asks the user.
void TForm3::ReportStartUpPort(std::exception_ptr failure) {
  new WhenShown(parentWidget(), this, [this, failure] {
    DeliverReportingPortErrors(*SerialPort1, [this, failure] {
      if (failure) std::rethrow_exception(failure);
      SerialPort1->SetOpen(true);
      return true;
    });
  });
}

TForm3::~TForm3() = default;

void TForm3::PrepareFor(TransferCommands command) {
  start_.command = command;
  Panel3->hide();
  view_.ShowStopDetails({});
  for (QPushButton* b : {MarkAllButton, WriteMarkedButton, TakeMarkedButton}) b->hide();
  const bool toControl = command == TransferCommands::WriteOne || command == TransferCommands::WriteAll;
  Panel1->setVisible(toControl);
  Panel2->setVisible(!toControl);
  LayOut();
}

void TForm3::LayOut() {
  const bool full = !Panel3->isHidden();
  const bool apply = full && !WriteMarkedButton->isHidden();
  const int lines = StopDetails->isHidden() ? 0 : int(StopDetails->text().count(QLatin1Char('\n'))) + 1;
  const int extra = lines * kStopLineHeight;
  const int height = (full ? kFullHeight + (apply ? kApplyRowHeight : 0) : kCompactHeight) + extra;
  room_->SetDesign(QSize(kWidth, height));
  StopDetails->setGeometry(29, 242, 366, extra);
  Panel3->move(8, 250 + extra);
  const int top = 250 + extra + 190 + 6;
  MarkAllButton->setGeometry(8, top, 64, 26);
  WriteMarkedButton->setGeometry(76, top, 166, 26);
  TakeMarkedButton->setGeometry(246, top, 166, 26);
  OK->setGeometry((kWidth - 75) / 2, height - 38, 75, 25);
}

void TForm3::MarkAllClick() {
  view_.MarkAllDifferences();
  ListBox1->setFocus();
}

void TForm3::WriteMarkedClick() {
  if (Hooks.CommitPendingEdit && !Hooks.CommitPendingEdit()) return;
  DeliverReportingPortErrors(*SerialPort1, [this] {
    const QList<int> marked = view_.MarkedDifferences();
    if (!engine_->CanApplyDifferences() || marked.isEmpty()) return true;
    // The same check as writing one or all: nothing is sent when a marked value cannot be.
    QList<int> rows;
    for (int i : marked) rows << engine_->State().Differences[i].row;
    if (!ValuesWritable(set_, texts_, rows, engine_->Link(), engine_->State().Control)) return true;
    Panel1->show();
    Panel2->hide();
    engine_->WriteMarkedDifferences(marked);
    return true;
  });
}

void TForm3::TakeMarkedClick() {
  if (Hooks.CommitPendingEdit && !Hooks.CommitPendingEdit()) return;
  if (engine_->TakeMarkedDifferences(view_.MarkedDifferences()) > 0) {
    Panel2->show();
    Panel1->hide();
  }
  view_.UpdateApplyButtons();
}

// ---- events ----

bool TForm3::Busy() const { return start_.connecting || engine_->Link().TransferBusy; }

void TForm3::FormActivate() {
  // Activation changes come again while the port opens or the command runs.
  if (Busy()) return;
  start_.connecting = true;
  const int attempt = ++start_.attempt;
  // The row, designation and file at the moment of asking, not at the end of the open.
  start_.asked = Hooks.OnCommandRequest ? Hooks.OnCommandRequest() : CommandRequest{};
  view_.ClearForNextCommand();
  // Closed, the port takes the number now, as the engine would give it, so that the port
  // opened ahead is the one the command uses.
  if (!SerialPort1->Open()) SerialPort1->SetComNumber(static_cast<uint16_t>(settings_.ComPort));
  SerialPort1->OpenAhead([this, attempt] {
    if (attempt == start_.attempt && start_.connecting) StartCommand();
  });
}

// The port's open has ended; the engine's first send takes its line or raises its error.
void TForm3::StartCommand() {
  start_.connecting = false;
  DeliverReportingPortErrors(*SerialPort1, [this] {
    CommandRequest request = start_.asked;
    request.command = start_.command;
    request.comPort = settings_.ComPort;
    engine_->FormActivate(request);
    return true;
  });
}

// The command never begins, and nothing is sent for it.
void TForm3::StopConnecting() {
  if (!start_.connecting) return;
  start_.connecting = false;
  ++start_.attempt;
  SerialPort1->DropAhead();
}

void TForm3::SerialPort1DataAvail(TSerialPort* CP, uint16_t Count) {
  // A port error goes back to the port, which reports it once its notification is over.
  engine_->SerialPort1DataAvail(TakeReceivedBytes(CP, Count));
}

void TForm3::Timer1Timer() {
  DeliverReportingPortErrors(*SerialPort1, [this] {
    engine_->Timer1Timer();
    return true;
  });
}

void TForm3::OKClick() {
  DeliverReportingPortErrors(*SerialPort1, [this] {
    engine_->OKClick();
    return true;
  });
}

void TForm3::FormClose() {
  StopConnecting();
  DeliverReportingPortErrors(*SerialPort1, [this] {
    engine_->FormClose();
    return true;
  });
  if (Hooks.OnFormClose) Hooks.OnFormClose();
}

void TForm3::EndForQuit() {
  StopConnecting();
  try {
    if (engine_->Link().RunningOp != Operation::None) engine_->StopCommand();
    engine_->FormClose();
  } catch (const std::exception&) {
    // A port that fails now has nothing left to be told: the program is ending.
  }
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TForm3::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) FormActivate();
}

// While a command runs, closing stops it and the window stays to say how far it came;
// closed once more (or OK) it goes.
void TForm3::closeEvent(QCloseEvent* event) {
  if (engine_->Link().RunningOp != Operation::None) {
    event->ignore();
    StopCommandHere();
    return;
  }
  FormClose();
  event->accept();
}

// Escape stops a running command; at the end of one it closes the window as OK does, unless
// the window is saying that a command was stopped: that waits for OK, so a key held down
// does not take the word away.
void TForm3::reject() {
  if (engine_->Link().RunningOp != Operation::None)
    StopCommandHere();
  else if (!view_.ShowsStop())
    close();
}

void TForm3::StopCommandHere() {
  DeliverReportingPortErrors(*SerialPort1, [this] {
    engine_->StopCommand();
    return true;
  });
}
