#pragma once
#include <QString>
#include <QStringList>

#include "history/HistoryRepository.h"

// Sharing the history through a git remote (a path, ssh://, https://): the remote is the
// repository's "origin", kept in its own configuration in the data root.
namespace history {

// The remote's URL; empty when none is set.
QString RemoteUrl(const Repository& repo);

// Sets the remote. A path without a scheme is made absolute, so that it names the same
// folder from wherever the program runs next.
bool SetRemote(Repository& repo, const QString& url, QString* why);

struct PullResult {
  bool remoteEmpty = false;  // the remote holds no history yet
  int received = 0;          // points the remote had that this copy had not
  int replayed = 0;          // points of this copy put on top of the remote's
  int restored = 0;          // machines whose later point went back to the head
  QStringList notes;         // what the work tree left out or kept aside (Repository::TakeNotes)
};

// Fetches the remote's points and puts this copy's own on top of them: both stay in the
// history. Where both sides changed one machine, the file at the head is the point that is
// later in time (a commit of its own says so when the replay left an earlier one there).
bool Pull(Repository& repo, PullResult* result, QString* why);

struct PushResult {
  int sent = 0;  // points the remote did not have
};

// Sends this copy's points. A remote that holds points this copy lacks, or that refuses the
// push, is an error that says why.
bool Push(Repository& repo, PushResult* result, QString* why);

}  // namespace history
