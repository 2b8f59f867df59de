/*
 * Supplies libgit2 with credentials from where the user already keeps them: the ssh agent for key
 * logins, and the credential helpers of the git configuration for user name and password.
 * ConfiguredHelpers picks the helper values that apply to a URL, HelperCommand turns each into a
 * shell command, and AskHelper runs it with the protocol's get action. AcquireCredential ties them
 * together, and its payload counts tries per operation so that a repeated request gives up with a
 * reason.
 */
#include "history/GitCredentials.h"

#include <QProcess>
#include <QUrl>
#include <pwd.h>
#include <unistd.h>

#include "history/Git.h"

namespace history {
namespace {

// A helper that asks a person (a window of its own) gets this long.
constexpr int kHelperMs = 120000;

// The account name of the real user id comes first; the USER variable is used only when the
// password database has no entry for it.
QString LocalUser() {
  if (const passwd* pw = ::getpwuid(::getuid())) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

// Whether a "credential.<pattern>.helper" section applies to url: the same scheme and host,
// and the url's path under the pattern's.
bool UrlMatches(const QString& pattern, const QUrl& url) {
  // A pattern that does not parse as a URL never applies; the scheme must match exactly, the host
  // without regard to case.
  const QUrl p(pattern);
  if (!p.isValid() || p.scheme() != url.scheme() || p.host().compare(url.host(), Qt::CaseInsensitive) != 0)
    return false;
  // A pattern without a port (-1) matches the url on any port; a pattern with one needs the same
  // port.
  if (p.port() != -1 && p.port() != url.port()) return false;
  return url.path().startsWith(p.path());
}

}  // namespace

QStringList ConfiguredHelpers(const QString& url) {
  git::EnsureLibrary();
  git_config* raw = nullptr;
  if (git_config_open_default(&raw) != 0) return {};
  const git::Config config(raw);
  git_config_iterator* it = nullptr;
  // This takes every entry that starts with "credential." and ends in "helper"; the loop narrows
  // that to the plain key and to URL sections.
  if (git_config_iterator_glob_new(&it, config.get(), "^credential\\..*helper$") != 0) return {};
  const QUrl target(url);
  QStringList helpers;
  git_config_entry* entry = nullptr;
  // Entries come in configuration order, which lets a later empty value drop the helpers gathered
  // before it.
  while (git_config_next(&entry, it) == 0) {
    const QString name = QString::fromUtf8(entry->name);
    const QString value = QString::fromUtf8(entry->value);
    bool applies = name.compare(QStringLiteral("credential.helper"), Qt::CaseInsensitive) == 0;
    if (!applies && name.endsWith(QStringLiteral(".helper"), Qt::CaseInsensitive)) {
      // This drops the 11 characters of "credential." and the 7 of ".helper", leaving the URL
      // pattern between them.
      const QString pattern = name.mid(11, name.size() - 11 - 7);
      applies = UrlMatches(pattern, target);
    }
    if (!applies) continue;
    // An empty value resets the list, so "helper =" followed by "helper = store" leaves only
    // "store".
    if (value.isEmpty())
      helpers.clear();
    else
      helpers << value;
  }
  git_config_iterator_free(it);
  return helpers;
}

QString HelperCommand(const QString& helper, const QString& action) {
  // Examples: "!tool -x" gives "tool -x get", "/opt/tool" gives "/opt/tool get", and "store" gives
  // "git credential-store get".
  if (helper.startsWith(QLatin1Char('!'))) return helper.mid(1) + QLatin1Char(' ') + action;
  if (helper.startsWith(QLatin1Char('/'))) return helper + QLatin1Char(' ') + action;
  return QStringLiteral("git credential-") + helper + QLatin1Char(' ') + action;
}

bool AskHelper(const QString& helper, const QString& url, const QString& username, HelperAnswer* answer,
               QString* why) {
  const QUrl u(url);
  QString host = u.host();
  if (u.port() != -1) host += QStringLiteral(":%1").arg(u.port());
  // The port is added to host when the URL has one; the empty line added last ends the request for
  // the helper.
  QByteArray request = "protocol=" + u.scheme().toUtf8() + "\nhost=" + host.toUtf8() + "\n";
  if (!username.isEmpty()) request += "username=" + username.toUtf8() + "\n";
  request += "\n";

  QProcess process;
  process.setProgram(QStringLiteral("/bin/sh"));
  // Running through /bin/sh lets a "!" helper keep its own arguments and quoting.
  process.setArguments({QStringLiteral("-c"), HelperCommand(helper, QStringLiteral("get"))});
  process.start();
  if (!process.waitForStarted(5000)) {
    *why = QStringLiteral("the credential helper \"%1\" cannot be started").arg(helper);
    return false;
  }
  process.write(request);
  // Closing standard input marks the request as complete for a helper that reads to end of input.
  process.closeWriteChannel();
  // On timeout the helper is killed and briefly waited for, so that no process is left running.
  if (!process.waitForFinished(kHelperMs)) {
    process.kill();
    process.waitForFinished(1000);
    *why = QStringLiteral("the credential helper \"%1\" gave no answer").arg(helper);
    return false;
  }
  HelperAnswer a;
  a.username = username;
  // A username line from the helper replaces the one asked with; 9 is the length of each "key="
  // prefix, and other lines are ignored.
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    if (line.startsWith("username=")) a.username = QString::fromUtf8(line.mid(9));
    if (line.startsWith("password=")) a.password = QString::fromUtf8(line.mid(9));
  }
  // A helper that exits with 0 but prints nothing still fails here, because both fields must be
  // filled.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || a.username.isEmpty() ||
      a.password.isEmpty()) {
    *why = QStringLiteral("the credential helper \"%1\" gave no user name and password for %2").arg(helper, host);
    return false;
  }
  *answer = a;
  return true;
}

int AcquireCredential(git_credential** out, const char* url, const char* usernameFromUrl, unsigned int allowed,
                      void* payload) {
  auto* attempts = static_cast<CredentialAttempts*>(payload);
  const QString address = QString::fromUtf8(url);
  const QString user = usernameFromUrl && *usernameFromUrl ? QString::fromUtf8(usernameFromUrl) : QString();
  // libgit2 calls again after the server rejects what was given, so the payload's counters decide
  // when to stop.
  if (allowed & GIT_CREDENTIAL_SSH_KEY) {
    // Asked again: the server took none of the agent's keys.
    if (attempts->agentTries++ > 0) {
      attempts->failure = QStringLiteral("the ssh agent holds no key that %1 takes (ssh-add lists them)").arg(address);
      return GIT_EUSER;
    }
    const QByteArray name = (user.isEmpty() ? LocalUser() : user).toUtf8();
    return git_credential_ssh_key_from_agent(out, name.constData());
  }
  if (allowed & GIT_CREDENTIAL_USERNAME) {
    const QByteArray name = (user.isEmpty() ? LocalUser() : user).toUtf8();
    return git_credential_username_new(out, name.constData());
  }
  if (allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT) {
    // A second plaintext request means the server refused what a helper gave, so the helpers are
    // not asked again.
    if (attempts->helperTries++ > 0) {
      attempts->failure = QStringLiteral("%1 refused the user name and password of the credential helper").arg(address);
      return GIT_EUSER;
    }
    const QStringList helpers = ConfiguredHelpers(address);
    if (helpers.isEmpty()) {
      attempts->failure = QStringLiteral("%1 asks for a password and no credential helper is configured "
                                         "(git config --global credential.helper ...)").arg(address);
      return GIT_EUSER;
    }
    QString why;
    // Helpers are tried in configured order and the first full answer wins; why keeps only the
    // last helper's reason.
    for (const QString& helper : helpers) {
      HelperAnswer answer;
      if (!AskHelper(helper, address, user, &answer, &why)) continue;
      return git_credential_userpass_plaintext_new(out, answer.username.toUtf8().constData(),
                                                   answer.password.toUtf8().constData());
    }
    attempts->failure = why;
    // GIT_EUSER ends the operation; the text for the user is in attempts->failure.
    return GIT_EUSER;
  }
  attempts->failure = QStringLiteral("%1 asks for a kind of credential this program cannot give").arg(address);
  return GIT_EUSER;
}

}  // namespace history
