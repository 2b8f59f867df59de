// The options dialog's serial adapters: what COM1..COM4 name and the binding of a device
// present to the marked COM number.
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "i18n/LanguageTables.h"
#include "i18n/ui/TForm2.h"
#include "platform/ui/WindowRoom.h"
#include "platform/ui/ErrorBox.h"
#include "serial/DeviceUrl.h"
#include "serial/SerialDevices.h"

namespace {

// Rows of the mapping, level with the port buttons (the panels share their top).
constexpr int kRowTops[4] = {56, 88, 120, 152};

// Left and width match the list below, so the mapping rows and the list line up in one column.
QLabel* MappingLabel(QWidget* panel, int top) {
  auto* label = new QLabel(panel);
  label->setGeometry(12, top, 289, 17);
  return label;
}

// A device as the list shows it: a by-id name by what it says and the device it is now,
// any other by its path.
QString ListText(const serialdevices::SerialDevice& d) {
  // When the path's last component is the name, the path alone is shown, e.g. "/dev/ttyS0" for
  // name "ttyS0"; otherwise the name plus the node's file name, e.g. "Adapter X  (ttyUSB0)" for
  // node "/dev/ttyUSB0".
  if (d.path.endsWith(QLatin1Char('/') + d.name)) return d.path;
  return QStringLiteral("%1  (%2)").arg(d.name, QFileInfo(d.node).fileName());
}

}  // namespace

// Builds the column right of the port panel; the list stays empty until RefreshPorts runs, and
// German captions are set until a language is chosen.
void TForm2::BuildAdapterPanel() {
  Panel3 = new QWidget(room_->Canvas());
  Panel3->setGeometry(424, 24, 321, 392);
  GroupBox1 = new QGroupBox(Panel3);
  GroupBox1->setGeometry(0, 8, 313, 376);
  Label1 = MappingLabel(Panel3, kRowTops[0]);
  Label2 = MappingLabel(Panel3, kRowTops[1]);
  Label3 = MappingLabel(Panel3, kRowTops[2]);
  Label4 = MappingLabel(Panel3, kRowTops[3]);
  Label5 = new QLabel(Panel3);
  Label5->setGeometry(12, 186, 289, 17);
  ListBox1 = new QListWidget(Panel3);
  ListBox1->setGeometry(12, 204, 289, 62);
  Button2 = new QPushButton(Panel3);
  Button2->setGeometry(12, 274, 178, 25);
  Button3 = new QPushButton(Panel3);
  Button3->setGeometry(198, 274, 103, 25);
  Label6 = new QLabel(Panel3);
  Label6->setGeometry(12, 310, 289, 17);
  Edit1 = new QLineEdit(Panel3);
  Edit1->setGeometry(12, 328, 289, 21);
  Edit1->setPlaceholderText(QStringLiteral("rfc2217://HOST:PORT"));
  Button4 = new QPushButton(Panel3);
  Button4->setGeometry(12, 354, 178, 25);
  // Return is OK's, wherever the focus stands; these take Space or a click.
  Button2->setAutoDefault(false);
  Button3->setAutoDefault(false);
  Button4->setAutoDefault(false);
  // Selecting another row or editing the address re-decides whether the two bind buttons may be
  // pressed.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { UpdateBindButton(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { UpdateBindButton(); });
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm2::RefreshPorts);
  connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
  ApplyAdapterTexts(1);
}

// An empty frame caption marks a language without texts and leaves everything unchanged. The lone
// disabled item can only be RefreshPorts' placeholder, so it is retranslated in place.
void TForm2::ApplyAdapterTexts(int lang) {
  const i18n::AdapterTexts texts = i18n::OptionsAdapterTexts(lang);
  if (texts.frame.isEmpty()) return;
  GroupBox1->setTitle(texts.frame);
  Label5->setText(texts.present);
  Button3->setText(texts.refresh);
  Label6->setText(texts.network);
  bindText_ = texts.bind;
  bindAddressText_ = texts.bindAddress;
  noneText_ = texts.none;
  if (ListBox1->count() == 1 && !(ListBox1->item(0)->flags() & Qt::ItemIsEnabled))
    ListBox1->item(0)->setText(noneText_);
  UpdateBindButton();
}

// The buttons share Panel1, so at most one is checked; 0 before any port has been marked.
int TForm2::MarkedPort() const {
  for (int port = 1; port <= 4; ++port)
    if (PortButton(port)->isChecked()) return port;
  return 0;
}

// Example: port 3 marked gives "USE AS COM3"; none marked gives "USE AS COM?" and both buttons
// disabled. The placeholder item lacks ItemIsEnabled, so it can never be bound.
void TForm2::UpdateBindButton() {
  const int port = MarkedPort();
  Button2->setText(bindText_.arg(port ? QString::number(port) : QStringLiteral("?")));
  const QListWidgetItem* item = ListBox1->currentItem();
  Button2->setEnabled(port != 0 && item && (item->flags() & Qt::ItemIsEnabled));
  Button4->setText(bindAddressText_.arg(port ? QString::number(port) : QStringLiteral("?")));
  Button4->setEnabled(port != 0 && !Edit1->text().trimmed().isEmpty());
}

// Only a network mapping overwrites Edit1; a port bound to a local device leaves whatever address
// the field held.
void TForm2::ShowNetworkBinding() {
  const int port = MarkedPort();
  if (!port) return;
  const serialdevices::PortMapping m = serialdevices::MappingOf(port);
  if (m.network) Edit1->setText(m.device);
}

// Each row is elided in the middle to the label's width, with the full device in its tooltip.
void TForm2::RefreshPorts() {
  QLabel* const labels[] = {Label1, Label2, Label3, Label4};
  for (int port = 1; port <= 4; ++port) {
    const serialdevices::PortMapping m = serialdevices::MappingOf(port);
    QLabel* label = labels[port - 1];
    const QString text = serialdevices::MappingText(m);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
    label->setToolTip(m.device);
  }

  // The selection is kept by path across the reload; a device that has gone leaves no current
  // item.
  const QListWidgetItem* selected = ListBox1->currentItem();
  const QString keep = selected ? selected->data(Qt::UserRole).toString() : QString();
  ListBox1->clear();
  for (const serialdevices::SerialDevice& d : serialdevices::PresentDevices()) {
    auto* item = new QListWidgetItem(ListText(d), ListBox1);
    item->setData(Qt::UserRole, d.path);
    item->setToolTip(d.path);
    if (d.path == keep) ListBox1->setCurrentItem(item);
  }
  // With no devices, one item with no flags says so; it cannot be selected, and ApplyAdapterTexts
  // recognises it by that.
  if (ListBox1->count() == 0) {
    auto* none = new QListWidgetItem(noneText_, ListBox1);
    none->setFlags(Qt::NoItemFlags);
  }
  ShowNetworkBinding();
  UpdateBindButton();
}

// Repeats the enabled-state conditions, so a click can never bind without a port or with the
// placeholder.
void TForm2::Button2Click() {
  const int port = MarkedPort();
  const QListWidgetItem* item = ListBox1->currentItem();
  if (!port || !item || !(item->flags() & Qt::ItemIsEnabled)) return;
  Bind(port, item->data(Qt::UserRole).toString());
}

void TForm2::Button4Click() {
  const int port = MarkedPort();
  const QString address = Edit1->text().trimmed();
  if (!port || address.isEmpty()) return;
  // Only an address here: a device path belongs in the list above.
  std::string why;
  // Parsing with no output only validates the address; its reason text comes back as a
  // std::string.
  if (!netdev::ParseDeviceUrl(address.toStdString(), nullptr, &why)) {
    ShowErrorBox(QString::fromStdString(why));
    return;
  }
  Bind(port, address);
}

// The mapping is reread whether or not the binding worked, so the rows show the real state; the
// link is told only after a successful binding, its errors going to the error box.
void TForm2::Bind(int port, const QString& device) {
  QString why;
  const bool bound = serialdevices::BindPort(port, device, &why);
  RefreshPorts();
  // Done here: the focus goes to OK, so that Return closes the dialog.
  Button1->setFocus();
  if (!bound) {
    ShowErrorBox(why);
    return;
  }
  if (!PortBound) return;
  DeliverReportingErrors([this, port] {
    PortBound(port);
    return true;
  });
}
