// The plant view's server against a test client on 127.0.0.1: only what the history holds
// is served, whatever the path's encoding; oversized, malformed and slow requests get an
// error or a time-out from the library's limits, and the server goes on serving others.
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "history/HistoryFixture.h"
#include "i18n/PlantTexts.h"
#include "web/PlantPage.h"
#include "web/PlantServer.h"

namespace {

// Each test gets a history with two machines, M1 and M2, read once each; Start serves it with
// small limits.
class PlantServerTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // Nothing to keep into when the base fixture skipped.
    if (IsSkipped()) return;
    const ParamFile set = ParsedSet();
    for (const char* m : {"M1", "M2"})
      ASSERT_TRUE(Keep(root.path(), set, Facts(m, TransferCommands::ReadAll, ReadAll(set, {"25", "7", "250", "OFF", "2500"})))
                      .committed);
  }

  // Two threads and a queue of two are what the slow-client test fills; one-second time-outs let
  // the server drop silent clients soon. Port 0 lets the server pick one, read back with
  // server->port().
  void Start(web::ServeOptions options = {}) {
    options.folder = root.path() + "/history";
    options.host = QStringLiteral("127.0.0.1");
    options.port = 0;
    options.threads = 2;
    options.queued = 2;
    options.readTimeoutSeconds = 1;
    options.writeTimeoutSeconds = 1;
    server = std::make_unique<web::PlantServer>(options);
    QString why;
    ASSERT_TRUE(server->Start(&why)) << why.toStdString();
  }

  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client c("127.0.0.1", server->port());
    // The client waits far longer than the server's one-second time-outs, so a request queued
    // behind silent connections is answered once they are dropped rather than given up on by the
    // client.
    c.set_read_timeout(60, 0);
    return c.Get(path.c_str(), headers);
  }

  // The hall still answers, with both machines.
  void StillServes() {
    const auto r = Get("/api/hall");
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->status, 200);
    // Two: the machines SetUp kept.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object()["machines"].toArray().size(), 2);
  }

  // A connection of its own that sends `bytes` and reads what comes back until it closes.
  std::string Raw(const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(server->port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      (void)!::write(fd, bytes.data(), bytes.size());
      char buf[4096];
      // Reads until the server closes the connection or the read fails.
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    ::close(fd);
    return got;
  }

  std::unique_ptr<web::PlantServer> server;
};

struct PathCase {
  const char* name;
  const char* path;
};

// Paths that aim outside the served history, at its git folder or history files by name, or at
// names it lacks; each must get a 4xx answer.
const PathCase kOutside[] = {
    {"EncodedSlashes", "/machine/..%2f..%2fetc%2fpasswd"},
    {"DoubleEncoded", "/machine/..%252f..%252fetc%252fpasswd"},
    {"Plain", "/machine/../../etc/passwd"},
    {"DotsEncoded", "/%2e%2e/%2e%2e/etc/passwd"},
    {"ApiEncoded", "/api/machine/..%2f..%2fetc%2fpasswd"},
    {"ApiDotDot", "/api/machine/.."},
    {"GitFolder", "/machine/.git"},
    {"FileOfAnotherPath", "/machine/M1/file/..%2f..%2fetc%2fpasswd"},
    {"FileByRevisionWords", "/machine/M1/file/HEAD"},
    {"StaticOutside", "/static/..%2f..%2fetc%2fpasswd"},
    {"HistoryFile", "/M1.par"},
    {"ApprovedFolder", "/approved/M1.par"},
    {"NoSuchMachine", "/api/machine/M9"},
    {"PageOfNoSuchMachine", "/machine/M9"},
    {"NoSuchParameter", "/api/parameter/999"},
    {"ChartWithoutNumber", "/api/chart/M1?num=..%2f"},
    {"DiffOfNoCommit", "/api/diff/M1?from=HEAD&to=HEAD~1"},
};

TEST_F(PlantServerTest, NothingOutsideTheHistoryIsServed) {
  Start();
  for (const PathCase& c : kOutside) {
    SCOPED_TRACE(c.name);
    const auto r = Get(c.path);
    ASSERT_TRUE(r);
    EXPECT_GE(r->status, 400);
    EXPECT_LT(r->status, 500);
    // "root:" begins the passwd file, so its absence shows none of it came back.
    EXPECT_EQ(r->body.find("root:"), std::string::npos);
  }
  StillServes();
}

TEST_F(PlantServerTest, OversizedAndMalformedRequestsAreRefused) {
  Start();
  httplib::Client c("127.0.0.1", server->port());
  // A 1 MiB body must be refused as too large (413).
  const auto post = c.Post("/api/hall", std::string(1 << 20, 'x'), "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 413);
  const auto put = c.Put("/", "x", "text/plain");
  ASSERT_TRUE(put);
  EXPECT_GE(put->status, 400);
  const auto longPath = Get("/machine/" + std::string(20000, 'a'));
  // The library may close the connection instead of answering: either counts as refused.
  EXPECT_TRUE(!longPath || longPath->status >= 400);
  const auto longHeader = Get("/", {{"X-Long", std::string(20000, 'b')}});
  EXPECT_TRUE(!longHeader || longHeader->status >= 400);
  // No method, a request line without a path, an unknown HTTP version, and bytes that are no HTTP
  // text.
  for (const char* bytes : {"GARBAGE\r\n\r\n", "GET\r\n\r\n", "GET / HTTP/9.9\r\nHost: x\r\n\r\n", "\x16\x03\x01\x02\x00\x01\x00"}) {
    const std::string got = Raw(bytes);
    // Either no answer or one starting with a 4xx status line; rfind at 0 is a prefix test.
    EXPECT_TRUE(got.empty() || got.rfind("HTTP/1.1 4", 0) == 0) << got;
  }
  StillServes();
}

TEST_F(PlantServerTest, SlowClientsAreTimedOutAndOthersServed) {
  Start();
  // More silent connections than threads and queue together.
  std::vector<int> silent;
  // 12 is more than the 2 threads plus the 2 queued places Start sets.
  for (int i = 0; i < 12; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(server->port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A request line cut short, so the server waits for the rest until its read time-out.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) (void)!::write(fd, "GET / HT", 8);
    silent.push_back(fd);
  }
  // Must be answered while the silent connections are still open.
  StillServes();
  for (const int fd : silent) ::close(fd);
}

TEST_F(PlantServerTest, EveryAnswerForbidsOtherHostsAndScripts) {
  Start();
  for (const char* path : {"/", "/machine/M1", "/api/hall", "/static/plant.js", "/nothing"}) {
    SCOPED_TRACE(path);
    const auto r = Get(path);
    ASSERT_TRUE(r);
    const std::string policy = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(PlantServerTest, WithATokenEveryRequestWithoutItIsRefused) {
  web::ServeOptions options;
  options.token = "a-token-of-sixteen-or-more";
  Start(options);
  // The last one is as long as the token and differs in its last character only.
  for (const char* path : {"/", "/api/hall", "/static/plant.js", "/machine/M1/file/0000", "/?token=wrong",
                           "/?token=a-token-of-sixteen-or-morX"}) {
    const auto r = Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << path;
  }
  // The right token in the query: a redirect to the same path without it, with a cookie in its
  // place.
  const auto visit = Get("/machine/M1?token=a-token-of-sixteen-or-more");
  ASSERT_TRUE(visit);
  EXPECT_EQ(visit->status, 303);
  EXPECT_EQ(visit->get_header_value("Location"), "/machine/M1");
  const std::string cookie = visit->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  // Only the cookie's name=value, sent after another cookie, so the server must find its own among
  // several.
  const auto again = Get("/api/hall", {{"Cookie", "other=1; " + cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

TEST(PlantServerAddress, AnotherAddressWithoutATokenIsRefusedBeforeListening) {
  web::ServeOptions options;
  options.host = QStringLiteral("127.0.0.2");
  options.port = 0;
  web::PlantServer server(options);
  QString why;
  EXPECT_FALSE(server.Start(&why));
  EXPECT_TRUE(why.contains("--token-file"));
}

TEST(PlantPage, MarkupInTheSubjectStaysText) {
  const QString page = QString::fromUtf8(web::PageHtml("machine", "<script>alert(1)</script>\"'&", 2));
  EXPECT_FALSE(page.contains("<script>alert"));
  // Every markup character of the subject comes out as an entity.
  EXPECT_TRUE(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"));
  // The texts' JSON cannot end its script element.
  const qsizetype json = page.indexOf("id=\"texts\">");
  // The first "</" after the texts' JSON is the closing script tag.
  EXPECT_EQ(page.indexOf("</", json), page.indexOf("</script>", json));
}

struct LanguageCase {
  const char* name;
  const char* header;
  int lang;
};

// Language numbers 1 to 5 are German to Spanish, 0 none known. E.g. "nl-NL,fr;q=0.7,de;q=0.6": nl
// is unknown and fr outweighs de, so 3; "es;q=0,en": weight 0 refuses es, so English, 2.
const LanguageCase kLanguages[] = {
    {"Empty", "", 0},
    {"German", "de-DE,de;q=0.9,en;q=0.8", 1},
    {"FirstKnown", "nl-NL,fr;q=0.7,de;q=0.6", 3},
    {"ByWeight", "en;q=0.3,it;q=0.9", 4},
    {"Spanish", "es-419", 5},
    {"RefusedByZeroWeight", "es;q=0,en", 2},
    {"NoneKnown", "nl,pl", 0},
};

TEST(PlantTexts, LanguageOfTheBrowser) {
  for (const LanguageCase& c : kLanguages) EXPECT_EQ(i18n::LanguageOfAcceptLanguage(c.header), c.lang) << c.name;
}

TEST(PlantTexts, EveryLanguageHasEveryText) {
  // English (2) is the reference: each language must have the same keys in the same order, no
  // empty text, and a %1 where English has one.
  const auto english = i18n::PlantTextsOf(2);
  for (int lang = 1; lang <= 5; ++lang) {
    const auto texts = i18n::PlantTextsOf(lang);
    ASSERT_EQ(texts.size(), english.size()) << lang;
    for (qsizetype i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].first, english[i].first);
      EXPECT_FALSE(texts[i].second.isEmpty()) << lang << " " << texts[i].first.toStdString();
      EXPECT_EQ(texts[i].second.contains("%1"), english[i].second.contains("%1")) << texts[i].first.toStdString();
    }
  }
}

}  // namespace
