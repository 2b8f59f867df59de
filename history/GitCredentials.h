#pragma once
#include <git2.h>

#include <QString>
#include <QStringList>

// Credentials for a remote, from where the user already keeps them: the ssh agent for
// ssh:// remotes, and for https:// the credential helpers of the user's git configuration,
// run here because libgit2 runs none. The program stores nothing.
namespace history {

// The credential.helper values that apply to `url` in the user's git configuration (global
// and system; a remote's own URL section "credential.<url>.helper" too), in order. An empty
// value drops the ones before it, as git does.
QStringList ConfiguredHelpers(const QString& url);

// The shell command git would run for a helper value, with its action: "!cmd" is a shell
// command, an absolute path is run as it stands, any other NAME is "git credential-NAME".
QString HelperCommand(const QString& helper, const QString& action);

struct HelperAnswer {
  QString username;
  QString password;
};

// Runs `helper` with "get" for `url` (git's credential protocol on its standard input and
// output). False with *why when it gave no user name and password.
bool AskHelper(const QString& helper, const QString& url, const QString& username, HelperAnswer* answer,
               QString* why);

// What the credential callback has tried for one network operation, and why it gave up.
struct CredentialAttempts {
  int agentTries = 0;
  int helperTries = 0;
  QString failure;
};

// libgit2's credential callback; payload: a CredentialAttempts.
int AcquireCredential(git_credential** out, const char* url, const char* usernameFromUrl, unsigned int allowed,
                      void* payload);

}  // namespace history
