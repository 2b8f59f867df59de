#pragma once
#include <QString>

// The window's texts of the machines' history in the five languages: the history button,
// the machine field of the options dialog, the history dialog, the rules of machine names.
// Empty strings outside 1..5.
namespace i18n {

struct HistoryTexts {
  QString button, buttonHint;         // the main window's history button
  QString machineFrame, machineHint;  // options dialog: the machine's name
  QString caption;                    // history dialog, %1: the machine
  QString date, who, command, rows;   // columns of the points
  QString parameter, table, point;    // columns of a point's differences against the table
  QString take, takeHint;             // the point's values into the table
  QString share, shareHint;           // pull, then push
  QString chartOf;                    // before the chosen parameter of the chart
  QString noPoints;                   // %1: the machine
  QString unnamed;                    // %1: the name it is kept under
  QString shared;                     // %1 points received, %2 sent
  QString shareFailed;                // %1: why
  QString taken;                      // %1 values
  QString remoteFrame, remoteHint;    // options dialog: the history's server (its git remote)
  QString noRemote;                   // why a share without a remote fails
};
HistoryTexts HistoryTextsOf(int lang);

// The rule a machine name breaks, numbered as history::NameRule (1 empty, 2 "/", 3 leading
// ".", 4 control characters, 5 a command word: %1 the words, 6 too long: %1 the length).
QString MachineNameRuleText(int lang, int rule);

}  // namespace i18n
