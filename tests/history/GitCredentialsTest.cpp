// Credentials from where the user keeps them: git's credential helpers, found in the user's
// git configuration and run as git runs them, and the ssh agent; and an http remote on
// 127.0.0.1 that asks for a password, which only the helper knows.
#include <git2/sys/credential.h>

#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <thread>

#include "history/GitCredentials.h"
#include "history/HistoryFixture.h"

namespace {

struct CommandCase {
  const char* name;
  QString helper;
  QString command;
};

// The action "get" is appended in each form: a "!" value runs as shell with the "!" dropped, an
// absolute path runs as written, and a bare word becomes "git credential-" plus that word.
const CommandCase kCommands[] = {
    {"ShellSnippet", "!f() { echo x; }; f", "f() { echo x; }; f get"},
    {"AbsolutePath", "/usr/local/bin/helper --file /tmp/x", "/usr/local/bin/helper --file /tmp/x get"},
    {"GitsOwn", "cache --timeout 300", "git credential-cache --timeout 300 get"},
};

class HelperCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(HelperCommands, RunAsGitRunsThem) {
  EXPECT_EQ(history::HelperCommand(GetParam().helper, "get"), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(Forms, HelperCommands, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

class Credentials : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    if (IsSkipped()) return;
    // The helper writes everything it reads from standard input to this file, so the test can see
    // what it was asked.
    request = root.path() + "/request";
  }
  // The user's global git configuration.
  void Configure(const QByteArray& text) { ASSERT_TRUE(PutFile(git.home() + "/.gitconfig", text)); }
  // A helper that notes what it was asked and answers anna / s3cret.
  QByteArray Helper() const {
    // Prints the two answer lines after it has read all of its input.
    return "!f() { cat > '" + request.toUtf8() + "'; echo username=anna; echo password=s3cret; }; f";
  }
  QString request;
};

TEST_F(Credentials, HelpersOfTheUsersConfigurationThatApply) {
  // The empty helper value clears the list, so "first" is dropped; "third" is added only for URLs
  // under its section.
  Configure("[credential]\n\thelper = first\n\thelper =\n\thelper = second\n"
            "[credential \"https://git.example.com\"]\n\thelper = third\n");
  EXPECT_EQ(history::ConfiguredHelpers("https://git.example.com/parlix.git"), QStringList({"second", "third"}));
  EXPECT_EQ(history::ConfiguredHelpers("https://other.example.com/parlix.git"), QStringList({"second"}));
}

TEST_F(Credentials, HelperAskedInGitsProtocol) {
  history::HelperAnswer answer;
  QString why;
  // The port stays in host, and with the empty third argument no username line is sent; the
  // request ends in a blank line.
  ASSERT_TRUE(history::AskHelper(Helper(), "https://git.example.com:8443/parlix.git", "", &answer, &why)) << why.toStdString();
  EXPECT_EQ(answer.username, "anna");
  EXPECT_EQ(answer.password, "s3cret");
  EXPECT_EQ(FileBytes(request), "protocol=https\nhost=git.example.com:8443\n\n");
  // "!true" prints nothing, so there is no user name and password to return.
  EXPECT_FALSE(history::AskHelper("!true", "https://git.example.com/x.git", "", &answer, &why));
  EXPECT_EQ(why, "the credential helper \"!true\" gave no user name and password for git.example.com");
}

// libgit2's callback: what it gives for each kind asked, and why it gives up.
TEST_F(Credentials, CallbackGivesTheHelpersPasswordOnceThenSaysWhy) {
  // The value is quoted because git config would read the ";" in the snippet as the start of a
  // comment.
  Configure("[credential]\n\thelper = \"" + Helper() + "\"\n");
  history::CredentialAttempts attempts;
  git_credential* cred = nullptr;
  // attempts carries state from one call to the next; the first call succeeds with the helper's
  // pair.
  ASSERT_EQ(history::AcquireCredential(&cred, "https://git.example.com/p.git", nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT,
                                       &attempts),
            0);
  ASSERT_EQ(cred->credtype, GIT_CREDENTIAL_USERPASS_PLAINTEXT);
  // The cast is sound only because credtype was checked on the line before.
  const auto* plain = reinterpret_cast<git_credential_userpass_plaintext*>(cred);
  EXPECT_STREQ(plain->username, "anna");
  EXPECT_STREQ(plain->password, "s3cret");
  // The caller owns the credential it got and must free it.
  git_credential_free(cred);
  // Asked again: the server refused what the helper gave.
  EXPECT_EQ(history::AcquireCredential(&cred, "https://git.example.com/p.git", nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT,
                                       &attempts),
            GIT_EUSER);
  EXPECT_EQ(attempts.failure, "https://git.example.com/p.git refused the user name and password of the credential helper");
}

TEST_F(Credentials, CallbackWithoutHelperOrAgentKeySaysWhatToDo) {
  history::CredentialAttempts attempts;
  git_credential* cred = nullptr;
  // No configuration has been written in this test, so no helper applies.
  EXPECT_EQ(history::AcquireCredential(&cred, "https://git.example.com/p.git", nullptr, GIT_CREDENTIAL_USERPASS_PLAINTEXT,
                                       &attempts),
            GIT_EUSER);
  EXPECT_EQ(attempts.failure, "https://git.example.com/p.git asks for a password and no credential helper is configured "
                              "(git config --global credential.helper ...)");
  // ssh: the agent is asked first (as the user in the URL); asked again, it held no key.
  history::CredentialAttempts ssh;
  // The agent credential is handed out on the first ask with the URL's user "git"; only the second
  // ask counts as the agent having no key.
  ASSERT_EQ(history::AcquireCredential(&cred, "ssh://git@git.example.com/p.git", "git", GIT_CREDENTIAL_SSH_KEY, &ssh), 0);
  EXPECT_EQ(cred->credtype, GIT_CREDENTIAL_SSH_KEY);
  git_credential_free(cred);
  EXPECT_EQ(history::AcquireCredential(&cred, "ssh://git@git.example.com/p.git", "git", GIT_CREDENTIAL_SSH_KEY, &ssh), GIT_EUSER);
  EXPECT_EQ(ssh.failure, "the ssh agent holds no key that ssh://git@git.example.com/p.git takes (ssh-add lists them)");
}

// A git server over http on 127.0.0.1: git http-backend behind basic authentication, on a
// thread of its own (libgit2 waits for it on the test's).
class HttpGitServer {
 public:
  // Blocks until the server thread is listening and has reported its port. The promise lives on
  // this stack, which is fine because get() waits for set_value, and loop_ is set before that, so
  // the destructor sees it.
  HttpGitServer(const QString& projects, const QByteArray& userPassword, const QProcessEnvironment& env)
      : projects_(projects), expected_("Basic " + userPassword.toBase64()), env_(env) {
    std::promise<quint16> port;
    thread_ = std::thread([this, &port] {
      QEventLoop loop;
      QTcpServer server;
      loop_ = &loop;
      // A socket may be served several times, once per readyRead, until its request is complete;
      // it deletes itself when it disconnects.
      QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
          QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
          QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
      });
      // Port 0 lets the system choose a free port.
      server.listen(QHostAddress::LocalHost, 0);
      port.set_value(server.serverPort());
      // Runs until the destructor queues quit; the server and loop live only on this thread.
      loop.exec();
    });
    port_ = port.get_future().get();
  }
  ~HttpGitServer() {
    // Queued, so quit runs on the server thread that owns the loop.
    QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
    thread_.join();
  }
  QString url(const QString& repo) const { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(repo); }
  // Counts 401 answers; atomic because the server thread writes it and the test thread reads it.
  std::atomic<int> refused{0};

 private:
  // Reads one whole request (Content-Length or chunked), then answers it.
  void Serve(QTcpSocket* s) {
    // A request may arrive over several reads, so the bytes build up per socket, and each early
    // return waits for more.
    QByteArray& in = pending_[s];
    in += s->readAll();
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = in.left(end).split('\n');
    QMap<QByteArray, QByteArray> headers;
    // Starts at 1 to skip the request line; header names are lower-cased for lookup.
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    QByteArray body = in.mid(end + 4);
    // Each chunk is a hex size, CRLF, the data and CRLF, and size 0 ends it:
    // "5\r\nhello\r\n0\r\n\r\n" gives "hello". A partial chunk returns and keeps the buffer.
    if (headers.value("transfer-encoding") == "chunked") {
      QByteArray plain;
      qsizetype at = 0;
      for (;;) {
        const qsizetype eol = body.indexOf("\r\n", at);
        if (eol < 0) return;
        const int size = body.mid(at, eol - at).toInt(nullptr, 16);
        if (size == 0) break;
        if (body.size() < eol + 2 + size + 2) return;
        plain += body.mid(eol + 2, size);
        at = eol + 2 + size + 2;
      }
      body = plain;
    } else if (body.size() < headers.value("content-length").toInt()) {
      return;
    }
    // The buffer is cleared before answering, so the next request on the same connection starts
    // empty.
    pending_.remove(s);
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    // Any request without exactly anna:s3cret in Basic form gets 401 with WWW-Authenticate, which
    // is what makes libgit2 call the credential callback.
    if (headers.value("authorization") != expected_) {
      ++refused;
      s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"history\"\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    // The request target is split at "?" into path and query for the CGI environment of git
    // http-backend.
    const QString target = QString::fromLatin1(first.value(1));
    QProcessEnvironment env = env_;
    env.insert("GIT_PROJECT_ROOT", projects_);
    env.insert("GIT_HTTP_EXPORT_ALL", "1");
    env.insert("REMOTE_USER", "anna");
    env.insert("REQUEST_METHOD", QString::fromLatin1(first.value(0)));
    env.insert("PATH_INFO", target.section('?', 0, 0));
    env.insert("QUERY_STRING", target.section('?', 1));
    env.insert("CONTENT_TYPE", QString::fromLatin1(headers.value("content-type")));
    env.insert("CONTENT_LENGTH", QString::number(body.size()));
    QProcess cgi;
    cgi.setProcessEnvironment(env);
    cgi.start("git", {"http-backend"});
    cgi.write(body);
    cgi.closeWriteChannel();
    // Waits at most 30 seconds for the backend to finish.
    cgi.waitForFinished(30000);
    const QByteArray out = cgi.readAllStandardOutput();
    // The CGI headers end at the first blank line, CRLF or LF. A Status header becomes the HTTP
    // status line (default 200 OK), and the others are copied with CRLF endings.
    const qsizetype split = out.indexOf("\r\n\r\n") >= 0 ? out.indexOf("\r\n\r\n") : out.indexOf("\n\n");
    const qsizetype skip = out.indexOf("\r\n\r\n") >= 0 ? 4 : 2;
    QByteArray status = "200 OK", head;
    for (const QByteArray& h : out.left(split).split('\n')) {
      if (h.trimmed().isEmpty()) continue;
      if (h.startsWith("Status:")) status = h.mid(7).trimmed();
      else head += h.trimmed() + "\r\n";
    }
    const QByteArray content = out.mid(split + skip);
    // The length is set from the whole body, so the client knows where the reply ends on a
    // connection that stays open.
    s->write("HTTP/1.1 " + status + "\r\n" + head + "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content);
  }

  std::thread thread_;
  QEventLoop* loop_ = nullptr;
  quint16 port_ = 0;
  QString projects_;
  QByteArray expected_;
  QProcessEnvironment env_;
  QMap<QTcpSocket*, QByteArray> pending_;
};

TEST_F(Credentials, HttpRemoteGetsThePasswordFromTheHelperAndNothingIsStored) {
  const QString projects = root.path() + "/srv";
  ASSERT_EQ(git.Git(root.path(), {"init", "-q", "--bare", "-b", "main", projects + "/history.git"}).exit, 0);
  // Without http.receivepack, http-backend refuses pushes.
  ASSERT_EQ(git.Git(projects + "/history.git", {"config", "http.receivepack", "true"}).exit, 0);
  HttpGitServer server(projects, "anna:s3cret", git.env());
  const ParamFile set = ParsedSet();
  ASSERT_TRUE(Keep(root.path(), set, Facts("M12", TransferCommands::ReadAll, ReadAll(set, {"1", "2", "3", "ON", "5"}))).committed);
  history::Repository repo = Open(root.path());
  QString why;
  ASSERT_TRUE(history::SetRemote(repo, server.url("history.git"), &why));

  // Without a helper the push cannot authenticate, and says so.
  history::PushResult pushed;
  // No helper is configured yet, so the server's 401 cannot be answered.
  EXPECT_FALSE(history::Push(repo, &pushed, &why));
  EXPECT_TRUE(why.contains("no credential helper is configured")) << why.toStdString();

  Configure("[credential]\n\thelper = \"" + Helper() + "\"\n");
  ASSERT_TRUE(history::Push(repo, &pushed, &why)) << why.toStdString();
  EXPECT_EQ(pushed.sent, 1);
  // The server refused at least one request before the helper's password was sent.
  EXPECT_GT(server.refused, 0);
  EXPECT_EQ(git.Git(projects + "/history.git", {"rev-list", "--count", "main"}).out.trimmed(), "1");
  // The password must not end up in the repository configuration, and the remote URL must carry no
  // user name.
  EXPECT_FALSE(FileBytes(root.path() + "/history/.git/config").contains("s3cret"));
  EXPECT_FALSE(history::RemoteUrl(repo).contains("anna"));

  // A pull from the same server into a second data root.
  history::Repository other;
  // A second history under other, set to the same server, receives what was pushed.
  ASSERT_TRUE(other.Open(root.path() + "/other", true, &why));
  ASSERT_TRUE(history::SetRemote(other, server.url("history.git"), &why));
  history::PullResult pulled;
  ASSERT_TRUE(history::Pull(other, &pulled, &why)) << why.toStdString();
  // One commit, the one kept and pushed above.
  EXPECT_EQ(pulled.received, 1);
}

}  // namespace
