#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Machine names: each machine's history is the file NAME.par in the history repository, so
// a name must be a plain file name that cannot be taken for a command word. One rule for
// every place a name comes from (--machine, a machines file, history NAME, the window): two
// names that print alike are one name, and any git client can check the file out.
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
  NotText,        // bytes that are no UTF-8 text (read as U+FFFD)
  NotComposed,    // not in Unicode normal form C (an NFD "ü" prints as the NFC one)
  Invisible,      // a character that prints as nothing or as another: zero-width, direction marks
  Blank,          // a blank: a machines file separates its words by blanks
  NotPortable,    // a character or name that Windows file names cannot hold: \ : * ? " < > | or con, nul ...
};

constexpr int kMaxNameLength = 100;

NameRule CheckMachineName(const QString& name);

// The rule a bad name breaks, in English (parlix-cli's messages): "a machine name must not
// contain \"/\"".
QString NameRuleText(NameRule rule);

// The name as a message quotes it: what prints as nothing or as another character shown as
// \u{XXXX}, so that a bad name is seen for what it is and no raw control byte is echoed.
QString ShownName(const QString& name);

// The name of a machine no one has named: the set's control line (code page 850, blanks
// around it aside) with every character outside A-Z, a-z, 0-9, ".", "-" and "_" made "_".
// It names the control type, not the machine.
QString DefaultMachineName(const QByteArray& control);

}  // namespace history
