#pragma once
#include <git2.h>

#include <QString>
#include <QStringList>

// The history's work tree: a copy of the head's files for people who look into the folder.
// Only regular files (and the folders that hold them, approved/) are written, each file
// beside its place and renamed over it, so that a link, a submodule or a folder where a
// machine's file belongs that a remote sends is never written through or followed.
namespace history {

struct WorkTreeReport {
  QStringList refused;     // "M12.par (a symbolic link)": entries not written
  QStringList keptAside;   // "M12.par: edits never committed are kept in M12.par.edited-..."
  QString indexNote;       // why git's index does not follow the new head; empty when it does
  QString failure;         // why the files do not follow the new head; empty when they do
  QString headMoved;       // "on other", "detached at 1234567": where HEAD was before it came back
};

// Brings the files in `folder` from tree `from` (null: nothing known of them) to tree `to`.
// A file that differs from both trees (edited by hand) is kept aside first. False with
// *why when a file cannot be written.
bool UpdateWorkTree(git_repository* repo, const QString& folder, const git_tree* from, const git_tree* to,
                    WorkTreeReport* report, QString* why);

}  // namespace history
