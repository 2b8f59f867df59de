#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Machine names: each machine's history is the file NAME.par in the history repository, so
// a name must be a plain file name that cannot be taken for a command word.
namespace history {

// The words after "parlix-cli history" that are no machine.
const QStringList& SubcommandWords();

enum class NameRule {
  Ok,
  Empty,          // no name at all
  Slash,          // a "/" in it
  LeadingDot,     // it begins with "."
  ControlChar,    // a control character in it
  CommandWord,    // one of SubcommandWords()
  TooLong,        // more than kMaxNameLength characters
};

constexpr int kMaxNameLength = 100;

NameRule CheckMachineName(const QString& name);

// The rule a bad name breaks, in English (parlix-cli's messages): "a machine name must not
// contain \"/\"".
QString NameRuleText(NameRule rule);

// The name of a machine no one has named: the set's control line (code page 850, blanks
// around it aside) with every character outside A-Z, a-z, 0-9, ".", "-" and "_" made "_".
// It names the control type, not the machine.
QString DefaultMachineName(const QByteArray& control);

}  // namespace history
