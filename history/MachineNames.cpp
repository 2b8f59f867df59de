/*
 * Decides whether a machine name is acceptable, gives each broken rule its English message,
 * escapes hidden characters so a message can quote a name, and derives a fallback name from a
 * control line. CheckMachineName runs fixed tests in order and returns the first rule broken.
 * ShownName escapes exactly the characters that fail the ControlChar, Invisible and NotText tests,
 * so a name refused for a hidden character shows that character in the message.
 */
#include "history/MachineNames.h"

#include <QRegularExpression>

#include "platform/Cp850.h"

namespace history {

// One list serves both CheckMachineName and NameRuleText, so the message always names exactly the
// words refused; the test at the check is case-sensitive, so "diff" is refused and "Diff" passes.
const QStringList& SubcommandWords() {
  static const QStringList words{QStringLiteral("diff"),   QStringLiteral("show"),
                                 QStringLiteral("log"),    QStringLiteral("remote"),
                                 QStringLiteral("push"),   QStringLiteral("pull"),
                                 QStringLiteral("approve"), QStringLiteral("drift")};
  return words;
}

namespace {

// Categories that print as nothing or as another character; of the space separators only U+0020
// passes, so a plain blank is left for the Blank rule while U+00A0 or U+2009 counts as invisible.
bool Invisible(QChar c) {
  switch (c.category()) {
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    case QChar::Separator_Space:
      return c != QLatin1Char(' ');
    default:
      return false;
  }
}

// The device names Windows keeps for itself, whatever follows them after a dot.
bool WindowsDeviceName(const QString& name) {
  // Anchored and case-insensitive: "CON", "nul.txt" and "com1.par" match, "console" does not,
  // because after the device word only a dot followed by anything may come.
  static const QRegularExpression kDevices(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
  return kDevices.match(name).hasMatch();
}

}  // namespace

// The first rule broken decides: "/x" holding a control character is reported as Slash, and a
// 150-character name holding a blank as Blank, because length is tested last.
NameRule CheckMachineName(const QString& name) {
  if (name.isEmpty()) return NameRule::Empty;
  if (name.contains(QChar::ReplacementCharacter)) return NameRule::NotText;
  if (name.contains(QLatin1Char('/'))) return NameRule::Slash;
  if (name.startsWith(QLatin1Char('.'))) return NameRule::LeadingDot;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return NameRule::ControlChar;
  // Iterating a QString yields UTF-16 units, so any character outside the Basic Multilingual Plane
  // arrives as two surrogate halves and is refused here as Invisible.
  for (const QChar c : name)
    if (Invisible(c)) return NameRule::Invisible;
  if (name.contains(QLatin1Char(' '))) return NameRule::Blank;
  // "u" followed by U+0308 differs from its NFC form U+00FC, so it is NotComposed although both
  // print as "ü".
  if (name != name.normalized(QString::NormalizationForm_C)) return NameRule::NotComposed;
  static const QString kWindowsChars = QStringLiteral("\\:*?\"<>|");
  for (const QChar c : name)
    if (kWindowsChars.contains(c)) return NameRule::NotPortable;
  // A trailing dot is refused as well, so "m1." fails while "m1.a" passes.
  if (WindowsDeviceName(name) || name.endsWith(QLatin1Char('.'))) return NameRule::NotPortable;
  if (SubcommandWords().contains(name)) return NameRule::CommandWord;
  if (name.size() > kMaxNameLength) return NameRule::TooLong;
  return NameRule::Ok;
}

QString ShownName(const QString& name) {
  QString shown;
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control || Invisible(c) || c == QChar::ReplacementCharacter)
      shown += QStringLiteral("\\u{%1}").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      shown += c;
  }
  return shown;
}

// Ok leaves the switch by its break and gets an empty string.
QString NameRuleText(NameRule rule) {
  switch (rule) {
    case NameRule::Ok: break;
    case NameRule::Empty: return QStringLiteral("a machine name must not be empty");
    case NameRule::Slash: return QStringLiteral("a machine name must not contain \"/\"");
    case NameRule::LeadingDot: return QStringLiteral("a machine name must not begin with \".\"");
    case NameRule::ControlChar: return QStringLiteral("a machine name must not contain control characters");
    case NameRule::CommandWord:
      return QStringLiteral("a machine name must not be one of the words %1")
          .arg(SubcommandWords().join(QStringLiteral(", ")));
    case NameRule::TooLong:
      return QStringLiteral("a machine name must not be longer than %1 characters").arg(kMaxNameLength);
    case NameRule::NotText: return QStringLiteral("a machine name must be UTF-8 text");
    case NameRule::NotComposed:
      return QStringLiteral("a machine name must be in Unicode normal form C (composed characters)");
    case NameRule::Invisible:
      return QStringLiteral("a machine name must not contain invisible characters (zero-width, direction marks, "
                            "other spaces)");
    case NameRule::Blank: return QStringLiteral("a machine name must not contain blanks");
    case NameRule::NotPortable:
      return QStringLiteral("a machine name must be a file name on Windows too: none of \\ : * ? \" < > |, no "
                            "device name (con, prn, aux, nul, com1, lpt1 ...), no \".\" at the end");
  }
  return {};
}

// Characters are kept or replaced one for one after decoding and trimming, so the length stays: a
// control line "  Ctrl 7/A " gives "Ctrl_7_A", and "é" becomes "_". Nothing here applies
// CheckMachineName, so an all-blank line gives an empty name.
QString DefaultMachineName(const QByteArray& control) {
  QString name;
  for (const QChar c : platform::DecodeCp850(control).trimmed()) {
    const bool kept = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                      c == QLatin1Char('-') || c == QLatin1Char('_');
    name += kept ? c : QLatin1Char('_');
  }
  return name;
}

}  // namespace history
