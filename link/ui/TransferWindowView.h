#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "link/TransferInterfaces.h"

class QListWidgetItem;
class TForm3;
class ParameterSet;
namespace config {
struct Settings;
}
namespace i18n {
struct Texts;
}

// What the transfer engine shows, on the transfer window's controls: the status line and the
// bar, the result lines with the differences that can be marked, the buttons that apply them,
// a stop with how far the command came, and the boxes of a failed command.
class TransferWindowView : public TransferView {
 public:
  TransferWindowView(TForm3& window, const config::Settings& settings, i18n::Texts& texts, const ParameterSet& set);

  // Captions and hints of the buttons under the list in language lang (nothing outside
  // 1..5); each command's start calls it with the language then chosen.
  void ApplyLanguage(int lang);
  // Difference indexes of the marked lines; every difference still to settle marked.
  QList<int> MarkedDifferences() const;
  void MarkAllDifferences();
  // The lines under the status line; none hides them.
  void ShowStopDetails(const QStringList& lines);
  // The apply buttons, shown while the window waits at OK with differences left to settle.
  void UpdateApplyButtons();
  // Nothing of the command before stays on show while the next one waits for its port.
  void ClearForNextCommand();
  // The last command was cut short: its window waits for OK (or the close box).
  bool ShowsStop() const { return showsStop_; }

  void CommandStarting() override;
  void SetStatus(const QString& text) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void ValueStored(int row, const QByteArray& text) override;
  void ClearResultLines() override;
  void AddResultLine(const QString& line) override;
  void DifferenceListed(int index) override;
  void DifferenceSettled(int index) override;
  void DifferenceLineChanged(int index, const QString& line) override;
  void DifferencesWithdrawn() override;
  void SetHeading(const QString& text) override;
  void ShowResultPanel() override;
  void ShowOk(bool visible) override;
  void NoAnswer() override;
  void CloseWindow() override;
  void CommandEnded(CommandResult result) override;
  void ValuesNotWritable(const QStringList& problems) override;
  void DialectMismatch() override;

 private:
  TForm3& w_;
  const config::Settings& settings_;
  i18n::Texts& texts_;
  const ParameterSet& set_;
  QMap<int, QListWidgetItem*> differenceItems_;  // difference index -> its line
  QString linkChangedText_;  // the status once the differences are withdrawn
  bool showsStop_ = false;
  int commandLanguage_ = 0;  // Sprache when the command in hand began
};
