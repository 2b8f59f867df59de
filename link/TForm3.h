#pragma once
#include <QDialog>

class TLightController;
class TSerialPort;
class TStatusLight;

// The transfer window: a small window above the others that runs one transfer command.
// Created hidden at start, after the options dialog; not modal.
class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

  TSerialPort* SerialPort1;
  TLightController* LightController1;
  TStatusLight* StatusLight1;  // RX
  TStatusLight* StatusLight2;  // TX
};

extern TForm3* Form3;
