/*
 * Reads and writes machines' approved sets, kept as files in the approved folder of the history's
 * git tree, and compares them with each machine's last point. ApprovedTree finds that folder in a
 * commit and is the reader every other function shares. ApprovedSet reads one machine's file at
 * the head. Approve commits new sets under the repository's write lock. ReplayApproved carries one
 * commit's change to the folder onto another commit, and DriftOf and ListDrift compare an approved
 * set with the last point row by row.
 */
#include "history/Approved.h"

#include "history/HistoryQuery.h"

namespace history {
namespace {

bool Fail(QString* why, const QString& what) {
  if (why) *why = what;
  return false;
}

bool GitFail(QString* why, const QString& what) { return Fail(why, what + QStringLiteral(": ") + git::LastError()); }

// The approved sets' folder at `commit`; null when there is none yet, or when it cannot be
// read (then *unreadable, when given, says what).
git::Tree ApprovedTree(git_repository* repo, const git_commit* commit, QString* unreadable = nullptr) {
  // A null commit (no parent, or an empty history) means no folder, and that is not an error.
  if (!commit) return nullptr;
  git_tree* root = nullptr;
  if (git_commit_tree(&root, commit) != 0) {
    Fail(unreadable, QStringLiteral("the tree of commit %1 cannot be read (%2)")
                         .arg(git::Hex(*git_commit_id(commit)), git::LastError()));
    return nullptr;
  }
  const git::Tree top(root);
  const git_tree_entry* e = git_tree_entry_byname(top.get(), kApprovedFolder);
  // A missing entry, or one that is not a folder, reads as no approved sets yet rather than as
  // damage.
  if (!e || git_tree_entry_type(e) != GIT_OBJECT_TREE) return nullptr;
  git_tree* sub = nullptr;
  if (git_tree_lookup(&sub, repo, git_tree_entry_id(e)) != 0) {
    Fail(unreadable, QStringLiteral("%1/ (tree %2) cannot be read (%3)")
                         .arg(QLatin1String(kApprovedFolder), git::Hex(*git_tree_entry_id(e)), git::LastError()));
    return nullptr;
  }
  return git::Tree(sub);
}

}  // namespace

const char kApprovedFolder[] = "approved";

QString ApprovedPathOf(const QString& machine) {
  return QLatin1String(kApprovedFolder) + QLatin1Char('/') + FileNameOf(machine);
}

bool ApprovedSet(const Repository& repo, const QString& machine, QByteArray* bytes, QString* damage) {
  if (damage) damage->clear();
  const git::Commit head = repo.Head();
  QString unreadable;
  const git::Tree folder = ApprovedTree(repo.get(), head.get(), &unreadable);
  // Damage is said, never taken for "no approved set".
  if (!unreadable.isEmpty()) return Fail(damage, repo.DamageText(unreadable));
  // Here the folder is simply absent, so the call returns false with *damage left empty.
  if (!folder) return false;
  const QByteArray name = FileNameOf(machine).toUtf8();
  const git_tree_entry* e = git_tree_entry_byname(folder.get(), name.constData());
  // Only a blob entry counts as a set; any other kind of entry with that name reads as none.
  if (!e || git_tree_entry_type(e) != GIT_OBJECT_BLOB) return false;
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo.get(), git_tree_entry_id(e)) != 0)
    return Fail(damage, repo.DamageText(QStringLiteral("%1 (blob %2) cannot be read (%3)")
                                            .arg(ApprovedPathOf(machine), git::Hex(*git_tree_entry_id(e)), git::LastError())));
  const git::Blob blob(raw);
  *bytes = git::BlobBytes(blob.get());
  return true;
}

bool Approve(Repository& repo, const QList<Approval>& approvals, const QString& message, const QDateTime& when,
             QString* id, QString* why) {
  if (approvals.isEmpty()) return Fail(why, QStringLiteral("no machine to approve"));
  // The lock is held until return, across reading the head, writing objects and moving the branch,
  // so no other writer taking this lock moves the head in between.
  git::WriteLock lock(repo.gitDir());
  if (!lock.held()) return Fail(why, QStringLiteral("%1 cannot be locked: %2").arg(repo.gitDir(), lock.error()));
  git::Commit head;
  if (!repo.ReadHead(&head, why)) return false;
  const git::Tree before = ApprovedTree(repo.get(), head.get());
  git_treebuilder* raw = nullptr;
  // The builder starts from the folder at the head (empty when `before` is null), so other
  // machines' sets stay and only those given are added or replaced.
  if (git_treebuilder_new(&raw, repo.get(), before.get()) != 0) return GitFail(why, QStringLiteral("a tree cannot be made"));
  const git::TreeBuilder folder(raw);
  QStringList names;
  for (const Approval& a : approvals) {
    git_oid blob;
    const QByteArray file = FileNameOf(a.machine).toUtf8();
    if (git_blob_create_from_buffer(&blob, repo.get(), a.bytes.constData(), size_t(a.bytes.size())) != 0 ||
        git_treebuilder_insert(nullptr, folder.get(), file.constData(), &blob, GIT_FILEMODE_BLOB) != 0)
      return GitFail(why, QStringLiteral("%1 cannot be written").arg(ApprovedPathOf(a.machine)));
    names << a.machine;
  }
  git_oid tree;
  if (git_treebuilder_write(&tree, folder.get()) != 0) return GitFail(why, QStringLiteral("a tree cannot be written"));
  const git::Signature author = git::Author(repo.get(), when);
  if (!author) return GitFail(why, QStringLiteral("no author for the approval"));
  // Example: one approval for press3 gives "approve press3"; three approvals give "approve 3
  // machines".
  const QString subject = names.size() == 1 ? QStringLiteral("approve %1").arg(names[0])
                                            : QStringLiteral("approve %1 machines").arg(names.size());
  QString text = subject + QStringLiteral("\n\n");
  if (!message.trimmed().isEmpty()) text += message.trimmed() + QStringLiteral("\n\n");
  // One trailer line per approval follows the subject and the optional message, e.g. "Approved:
  // press3".
  for (const QString& name : names) text += QStringLiteral("Approved: %1\n").arg(name);
  git_oid commit;
  if (!repo.CommitChanges(head.get(), {{QLatin1String(kApprovedFolder), tree, GIT_FILEMODE_TREE}}, author.get(),
                          author.get(), text, &commit, why))
    return false;
  const git_oid from = head ? *git_commit_id(head.get()) : git_oid{};
  if (!repo.MoveBranch(from, commit, QStringLiteral("commit: ") + subject, why)) return false;
  if (id) *id = git::Hex(commit);
  return true;
}

// Example: the point changed a.par and deleted b.par against its parent; onto holds an older
// a.par, b.par and c.par; the result holds the point's a.par and onto's c.par.
bool ReplayApproved(git_repository* repo, const git_commit* point, const git_commit* onto, git_oid* tree,
                    QString* why) {
  git_commit* rawParent = nullptr;
  git::Commit parent;
  // A root commit has no parent, so `before` is null and every set in the point counts as added.
  if (git_commit_parentcount(point) > 0 && git_commit_parent(&rawParent, point, 0) == 0) parent.reset(rawParent);
  const git::Tree before = ApprovedTree(repo, parent.get());
  const git::Tree after = ApprovedTree(repo, point);
  const git::Tree base = ApprovedTree(repo, onto);
  git_treebuilder* raw = nullptr;
  if (git_treebuilder_new(&raw, repo, base.get()) != 0) return GitFail(why, QStringLiteral("a tree cannot be made"));
  const git::TreeBuilder folder(raw);
  // Sets the point added or changed are written over onto's; unchanged ones are skipped, so a
  // newer approval made on onto for that machine stays.
  for (size_t i = 0; after && i < git_tree_entrycount(after.get()); ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(after.get(), i);
    const git_tree_entry* old = before ? git_tree_entry_byname(before.get(), git_tree_entry_name(e)) : nullptr;
    if (old && git_oid_equal(git_tree_entry_id(old), git_tree_entry_id(e))) continue;
    if (git_treebuilder_insert(nullptr, folder.get(), git_tree_entry_name(e), git_tree_entry_id(e),
                               git_tree_entry_filemode(e)) != 0)
      return GitFail(why, QStringLiteral("an approved set cannot be put into the tree"));
  }
  // Sets the point removed are removed from onto's folder too, but only when onto still has them.
  for (size_t i = 0; before && i < git_tree_entrycount(before.get()); ++i) {
    const char* name = git_tree_entry_name(git_tree_entry_byindex(before.get(), i));
    if ((!after || !git_tree_entry_byname(after.get(), name)) && git_treebuilder_get(folder.get(), name))
      git_treebuilder_remove(folder.get(), name);
  }
  // When no set is left, *tree is zero rather than the id of an empty tree.
  if (git_treebuilder_entrycount(folder.get()) == 0) {
    *tree = git_oid{};
    return true;
  }
  if (git_treebuilder_write(tree, folder.get()) != 0) return GitFail(why, QStringLiteral("a tree cannot be written"));
  return true;
}

MachineDrift DriftOf(const QString& machine, const QByteArray& last, const QByteArray* approved,
                     const QString& damage) {
  MachineDrift d;
  d.machine = machine;
  // Damage takes precedence: the approved bytes are not looked at.
  if (!damage.isEmpty()) {
    d.state = DriftState::Unreadable;
    d.why = damage;
    return d;
  }
  // No approved set keeps the default NoApproved state with no rows.
  if (!approved) return d;
  ParamFile a, b;
  if (!ParsePoint(*approved, &a)) {
    d.state = DriftState::Unreadable;
    d.why = QStringLiteral("%1 is no parameter file").arg(ApprovedPathOf(machine));
    return d;
  }
  if (!ParsePoint(last, &b)) {
    d.state = DriftState::Unreadable;
    d.why = QStringLiteral("%1 is no parameter file").arg(FileNameOf(machine));
    return d;
  }
  // The approved file is passed first and the last point second.
  d.rows = DifferingRows(a, b);
  d.state = d.rows.isEmpty() ? DriftState::Identical : DriftState::Drifted;
  return d;
}

bool ListDrift(const Repository& repo, const QStringList& machines, QList<MachineDrift>* drift, QString* why) {
  drift->clear();
  QStringList names = machines;
  // An empty list means every machine ListMachines reports, in its order.
  if (names.isEmpty()) {
    QList<MachineSummary> all;
    if (!ListMachines(repo, &all, why)) return false;
    for (const MachineSummary& m : all) names << m.name;
  }
  for (const QString& name : names) {
    QByteArray last, approved;
    // One name missing from the history fails the whole call; *drift then still holds the machines
    // handled before it.
    if (!repo.LastPoint(name, &last)) return Fail(why, QStringLiteral("the history holds no machine %1").arg(name));
    QString damage;
    // A missing or damaged approved set is no failure here; it shows as NoApproved or Unreadable
    // in that machine's entry.
    const bool has = ApprovedSet(repo, name, &approved, &damage);
    drift->append(DriftOf(name, last, has ? &approved : nullptr, damage));
  }
  return true;
}

}  // namespace history
