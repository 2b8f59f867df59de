#include "history/MachineNames.h"

#include "platform/Cp850.h"

namespace history {

const QStringList& SubcommandWords() {
  static const QStringList words{QStringLiteral("diff"),   QStringLiteral("show"),
                                 QStringLiteral("log"),    QStringLiteral("remote"),
                                 QStringLiteral("push"),   QStringLiteral("pull"),
                                 QStringLiteral("approve"), QStringLiteral("drift")};
  return words;
}

NameRule CheckMachineName(const QString& name) {
  if (name.isEmpty()) return NameRule::Empty;
  if (name.contains(QLatin1Char('/'))) return NameRule::Slash;
  if (name.startsWith(QLatin1Char('.'))) return NameRule::LeadingDot;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return NameRule::ControlChar;
  if (SubcommandWords().contains(name)) return NameRule::CommandWord;
  if (name.size() > kMaxNameLength) return NameRule::TooLong;
  return NameRule::Ok;
}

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
  }
  return {};
}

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
