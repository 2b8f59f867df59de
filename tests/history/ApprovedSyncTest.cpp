// Approved sets shared through a bare repository: approvals made on two copies at once both
// stay after a pull, each copy's drift is read from what it holds.
#include "history/Approved.h"
#include "history/HistoryFixture.h"

namespace {

class ApprovedSync : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // Returns early when the base fixture skipped the test, so no bare repository is made.
    if (IsSkipped()) return;
    remote = root.path() + "/office.git";
    // The bare repository on main is the shared remote both copies push to and pull from.
    ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", "-b", "main", remote}).exit, 0);
  }

  // Reopens who's history each time and sets the remote again, so each call works on the state
  // left on disk.
  history::Repository Repo(const QString& who) {
    history::Repository repo;
    QString why;
    EXPECT_TRUE(repo.Open(who + "/history", true, &why)) << why.toStdString();
    EXPECT_TRUE(history::SetRemote(repo, remote, &why)) << why.toStdString();
    return repo;
  }

  void Approve(const QString& who, const QString& machine, const QByteArray& bytes) {
    history::Repository repo = Repo(who);
    QString why;
    ASSERT_TRUE(history::Approve(repo, {{machine, bytes}}, {}, QDateTime::currentDateTime(), nullptr, &why))
        << why.toStdString();
  }

  QString remote;
};

TEST_F(ApprovedSync, ApprovalsOfBothCopiesStayAfterAPull) {
  const QString anna = root.path() + "/anna", ben = root.path() + "/ben";
  const ParamFile set = ParsedSet();
  // Anna keeps a reading first, so her history has a commit before anything is approved.
  ASSERT_TRUE(Keep(anna, set, Facts("M1", TransferCommands::ReadAll, ReadAll(set, {"25", "7", "250", "OFF", "2500"}))).committed);
  Approve(anna, "M1", HistorySet());
  QString why;
  history::PushResult pushed;
  {
    history::Repository a = Repo(anna);
    ASSERT_TRUE(history::Push(a, &pushed, &why)) << why.toStdString();
  }
  history::PullResult pulled;
  {
    history::Repository b = Repo(ben);
    ASSERT_TRUE(history::Pull(b, &pulled, &why)) << why.toStdString();
  }
  // Both approve at once: anna M1 anew, ben M2; ben pulls anna's and pushes.
  const QByteArray changed = HistorySet().replace("   25", "   26");
  // One value differs from HistorySet, so the test can tell anna's second approval from her first.
  Approve(anna, "M1", changed);
  {
    history::Repository a = Repo(anna);
    ASSERT_TRUE(history::Push(a, &pushed, &why)) << why.toStdString();
  }
  // Ben approves M2 on top of the state he pulled before anna's second push, so his pull must
  // bring in her M1 without losing his M2.
  Approve(ben, "M2", HistorySet());
  history::Repository b = Repo(ben);
  ASSERT_TRUE(history::Pull(b, &pulled, &why)) << why.toStdString();
  QByteArray got;
  ASSERT_TRUE(history::ApprovedSet(b, "M1", &got));
  EXPECT_EQ(got, changed);
  ASSERT_TRUE(history::ApprovedSet(b, "M2", &got));
  EXPECT_EQ(got, HistorySet());
  // Both approval files must be in ben's HEAD tree, not only readable through ApprovedSet.
  EXPECT_EQ(git.Git(ben + "/history", {"ls-tree", "--name-only", "HEAD", "approved/"}).out,
            "approved/M1.par\napproved/M2.par\n");
}

}  // namespace
