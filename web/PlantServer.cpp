/*
 * Serves the plant view with cpp-httplib. Start checks the host and token rule, loads the built-in
 * script and style and the chart library, sets limits and a BoundedPool as task queue, binds, and
 * listens on its own thread. Every request first passes a pre-routing handler that sets response
 * headers and checks the token. Routes then answer with a page frame, JSON from PlantData, a
 * point's file as a download, or a static file. Requests run on several pool threads, so every
 * route that touches index_ refreshes and queries it under indexMutex_.
 */
#include "web/PlantServer.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "history/HistoryQuery.h"
#include "history/PlantIndex.h"
#include "i18n/PlantTexts.h"
#include "params/ParamFile.h"
#include "web/BoundedPool.h"
#include "web/PlantData.h"
#include "web/PlantPage.h"

#ifndef PARLIX_CHART_JS
// Build-time default for the chart library's path; ServeOptions::chartScript overrides it at run
// time.
#define PARLIX_CHART_JS "/usr/share/javascript/chart.js/chart.min.js"
#endif

// The pages' script and style, built into this static library (outside any namespace, as
// the resource system asks).
static void InitWebResources() { Q_INIT_RESOURCE(web); }

namespace web {
namespace {

const char kTokenCookie[] = "parlix_token";
const char kLanguageCookie[] = "parlix_lang";
// The chart library's file is read once; it is far smaller than this.
constexpr qint64 kMaxScriptBytes = 4 * 1024 * 1024;

// Nothing the pages load comes from another host, and no script runs but ours.
const char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Converts the bytes as UTF-8 with their explicit length, so a zero byte does not end the text.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void SendJson(httplib::Response& res, const QJsonObject& json, int status = 200) {
  res.status = status;
  const QByteArray body = QJsonDocument(json).toJson(QJsonDocument::Compact);
  res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
}

void SendError(httplib::Response& res, int status, const QString& why) {
  SendJson(res, QJsonObject{{"error", why}}, status);
}

// The value of cookie `name` in the request's Cookie headers; empty when none.
std::string CookieOf(const httplib::Request& req, const char* name) {
  // Each Cookie header is split on ';' and trimmed, and the first part starting with "name=" wins:
  // "a=1; parlix_token=xyz" gives "xyz". The value is returned raw, without unquoting or
  // percent-decoding. An empty value counts as no cookie.
  const std::string prefix = std::string(name) + "=";
  for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
    const QStringList parts = Q(req.get_header_value("Cookie", i)).split(QLatin1Char(';'));
    for (const QString& part : parts) {
      const std::string p = part.trimmed().toStdString();
      if (p.compare(0, prefix.size(), prefix) == 0) return p.substr(prefix.size());
    }
  }
  return {};
}

// Compared in time that does not depend on where the texts differ.
bool SameSecret(const std::string& a, const QByteArray& b) {
  // A length mismatch returns at once. For equal lengths every byte pair is XORed into diff, so
  // the loop always runs the full length, wherever the first difference lies.
  if (a.size() != size_t(b.size())) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[int(i)]);
  return diff == 0;
}

// Yields empty bytes when the file cannot be opened; the static route then answers 404.
QByteArray ReadResource(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A machine's name from the path. Only a name the index holds is ever served (a name that
// another git client gave may break the rule for new names and is still shown).
QString MachineOf(const std::string& matched) {
  // An empty result is what the callers treat as an unknown machine.
  const QString name = Q(matched);
  return name.contains(QLatin1Char('/')) ? QString() : name;
}

}  // namespace

bool IsLoopback(const QString& host) { return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"); }

// Nothing is bound or read from the network until Start.
PlantServer::PlantServer(const ServeOptions& options)
    : options_(options), server_(std::make_unique<httplib::Server>()),
      index_(std::make_unique<history::PlantIndex>(options.folder)) {}

// The listening thread must be joined before the server and index are destroyed; destroying a
// joinable std::thread ends the program.
PlantServer::~PlantServer() { Stop(); }

bool PlantServer::Start(QString* why) {
  // A host other than these loopback texts is refused unless a token was configured.
  if (!IsLoopback(options_.host) && options_.token.isEmpty()) {
    *why = QStringLiteral("%1 is no loopback address: serving it needs --token-file FILE").arg(options_.host);
    return false;
  }
  // The resources are registered before the ":/web/..." paths are read.
  InitWebResources();
  script_ = ReadResource(QStringLiteral(":/web/plant.js"));
  style_ = ReadResource(QStringLiteral(":/web/plant.css"));
  QFile chart(options_.chartScript.isEmpty() ? QStringLiteral(PARLIX_CHART_JS) : options_.chartScript);
  // The chart library is kept only when it opens and is under 4 MiB. Otherwise chart_ stays empty,
  // Start still succeeds, and /static/chart.js answers 404.
  if (chart.open(QIODevice::ReadOnly) && chart.size() < kMaxScriptBytes) chart_ = chart.readAll();

  httplib::Server& s = *server_;
  const size_t threads = size_t(options_.threads), queued = size_t(options_.queued);
  // httplib calls this factory to make its task queue. The pool gets a pointer to stopping_, which
  // lives as long as this server.
  s.new_task_queue = [this, threads, queued] { return new BoundedPool(threads, queued, &stopping_); };
  s.set_payload_max_length(options_.maxPayload);
  s.set_read_timeout(options_.readTimeoutSeconds, 0);
  s.set_write_timeout(options_.writeTimeoutSeconds, 0);
  s.set_keep_alive_timeout(options_.readTimeoutSeconds);
  Route();
  // With port 0, bind_to_any_port returns the chosen port or a negative value. Otherwise
  // bind_to_port's result is mapped to the asked port or -1, so bound <= 0 catches both failures.
  const int bound = options_.port == 0 ? s.bind_to_any_port(options_.host.toStdString())
                                       : (s.bind_to_port(options_.host.toStdString(), options_.port) ? options_.port : -1);
  if (bound <= 0) {
    *why = QStringLiteral("%1 port %2 cannot be listened on (in use, or no such address here)")
               .arg(options_.host)
               .arg(options_.port);
    return false;
  }
  // port_ is set before the thread starts, so port() is valid as soon as Start returns true.
  port_ = bound;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

// A thread that is not joinable means Start never succeeded or Stop already ran, so a second call
// does nothing. stopping_ is set before stop() so that an enqueue waiting on a full queue stops
// waiting and the accept loop can end.
void PlantServer::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  server_->stop();
  thread_.join();
}

void PlantServer::Route() {
  httplib::Server& s = *server_;
  // The headers are set before the token check, so 401 answers and redirects carry them too.
  // Returning Handled ends the request with whatever Allowed put into res.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Content-Security-Policy", kPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    return Allowed(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  // Adds a bare status body such as "404\n" only when the handler set none, so SendError's JSON
  // bodies are kept.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
  });
  // Any exception becomes a plain 500 without its message.
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("500\n", "text/plain; charset=utf-8");
  });
  s.Get("/", [this](const httplib::Request& req, httplib::Response& res) { Page(req, res, QStringLiteral("hall"), {}); });
  s.Get(R"(/machine/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    Page(req, res, QStringLiteral("machine"), MachineOf(req.matches[1]));
  });
  // Only one to three digits match here; any other parameter path gets a 404.
  s.Get(R"(/parameter/([0-9]{1,3}))", [this](const httplib::Request& req, httplib::Response& res) {
    Page(req, res, QStringLiteral("parameter"), Q(req.matches[1]));
  });
  s.Get(R"(/machine/([^/]+)/file/([0-9a-f]{4,40}))",
        [this](const httplib::Request& req, httplib::Response& res) { Download(req, res); });
  // Group 1 is the kind and group 3 the optional subject. /api/machine/M12 gives "machine" and
  // "M12"; /api/hall leaves the subject empty.
  s.Get(R"(/api/(hall|machine|diff|chart|parameter)(/([^/]+))?)",
        [this](const httplib::Request& req, httplib::Response& res) { Api(req, res); });
  // Each handler captures a pointer to the member bytes and reads them at request time. Start
  // fills those bytes before listening begins.
  const auto file = [](const QByteArray* bytes, const char* type) {
    return [bytes, type](const httplib::Request&, httplib::Response& res) {
      if (bytes->isEmpty()) {
        res.status = 404;
        return;
      }
      res.set_content(bytes->constData(), size_t(bytes->size()), type);
      res.set_header("Cache-Control", "max-age=3600");
    };
  };
  s.Get("/static/plant.js", file(&script_, "text/javascript; charset=utf-8"));
  s.Get("/static/plant.css", file(&style_, "text/css; charset=utf-8"));
  s.Get("/static/chart.js", file(&chart_, "text/javascript; charset=utf-8"));
}

// Checked in order: no configured token lets everything through, then the cookie, then ?token=. A
// valid query token sets an HttpOnly cookie and answers 303 to req.path. That redirect drops the
// whole query string, including any lang parameter.
bool PlantServer::Allowed(const httplib::Request& req, httplib::Response& res) {
  if (options_.token.isEmpty()) return true;
  if (SameSecret(CookieOf(req, kTokenCookie), options_.token)) return true;
  if (req.has_param("token") && SameSecret(req.get_param_value("token"), options_.token)) {
    // Kept by the browser from here on; the address loses the token.
    res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + options_.token.toStdString() +
                                     "; Path=/; HttpOnly; SameSite=Strict");
    res.set_redirect(req.path, 303);
    return false;
  }
  res.status = 401;
  res.set_content("401: this plant view asks for its token (?token=...)\n", "text/plain; charset=utf-8");
  return false;
}

// Checked in order: a valid ?lang= (also saved in a cookie), the language cookie, Accept-Language,
// then the configured default. A zero from the lookups counts as unknown and falls through.
int PlantServer::LanguageOf(const httplib::Request& req, httplib::Response& res) const {
  if (req.has_param("lang")) {
    const int lang = i18n::LanguageOfCode(Q(req.get_param_value("lang")));
    if (lang) {
      res.set_header("Set-Cookie", std::string(kLanguageCookie) + "=" + i18n::LanguageCode(lang).toStdString() +
                                       "; Path=/; SameSite=Strict");
      return lang;
    }
  }
  if (const int lang = i18n::LanguageOfCode(Q(CookieOf(req, kLanguageCookie)))) return lang;
  if (const int lang = i18n::LanguageOfAcceptLanguage(Q(req.get_header_value("Accept-Language")))) return lang;
  return options_.defaultLanguage;
}

void PlantServer::Page(const httplib::Request& req, httplib::Response& res, const QString& page,
                       const QString& subject) {
  // A machine path whose name MachineOf refused gets a bodiless 404, which the error handler
  // fills.
  if (page == QLatin1String("machine") && subject.isEmpty()) {
    res.status = 404;
    return;
  }
  if (page == QLatin1String("machine")) {
    // The page of a machine the history does not hold says so, and so does its status.
    std::lock_guard<std::mutex> lock(indexMutex_);
    QString why;
    // The status becomes 404 only when the refresh succeeds and the machine is absent; the frame
    // is still sent, so the page can say so. If the refresh fails, the frame is served normally
    // and its API requests answer 503.
    if (index_->Refresh(&why) && !index_->machine(subject)) res.status = 404;
  }
  // LanguageOf may add a Set-Cookie header to res.
  const QByteArray html = PageHtml(page, subject, LanguageOf(req, res));
  res.set_content(html.constData(), size_t(html.size()), "text/html; charset=utf-8");
}

// The whole request, refresh included, runs under indexMutex_, because the pool threads share
// index_. A failed refresh answers 503 with its reason.
void PlantServer::Api(const httplib::Request& req, httplib::Response& res) {
  const QString what = Q(req.matches[1]);
  const QString subject = Q(req.matches[3]);
  std::lock_guard<std::mutex> lock(indexMutex_);
  QString why;
  if (!index_->Refresh(&why)) return SendError(res, 503, why);
  QJsonObject json;
  if (what == QLatin1String("hall")) {
    // A client that sends the head it already has gets just {"same": true} instead of the full
    // hall.
    if (req.has_param("since") && Q(req.get_param_value("since")) == index_->head())
      return SendJson(res, {{"head", index_->head()}, {"same", true}});
    return SendJson(res, HallJson(*index_));
  }
  if (what == QLatin1String("parameter")) {
    if (!IsParameterNumber(subject) || !ParameterJson(*index_, subject.toLatin1(), &json))
      return SendError(res, 404, QStringLiteral("no machine has a parameter %1").arg(subject));
    return SendJson(res, json);
  }
  // The remaining kinds (machine, diff, chart) all need a known machine name.
  const QString name = MachineOf(req.matches[3]);
  if (name.isEmpty() || !index_->machine(name)) return SendError(res, 404, QStringLiteral("no such machine"));
  if (what == QLatin1String("machine")) {
    // The result is ignored because the machine's presence was just checked.
    MachineJson(*index_, name, &json);
    return SendJson(res, json);
  }
  if (what == QLatin1String("diff")) {
    const QString from = Q(req.get_param_value("from")), to = Q(req.get_param_value("to"));
    // Compiled once. It accepts 4 to 40 lowercase hex digits, the same form as the download route.
    static const QRegularExpression id(QStringLiteral("^[0-9a-f]{4,40}$"));
    if (!id.match(from).hasMatch() || !id.match(to).hasMatch())
      return SendError(res, 400, QStringLiteral("from and to are points' ids"));
    if (!DiffJson(*index_, name, from, to, &json, &why)) return SendError(res, 404, why);
    return SendJson(res, json);
  }
  // Chart is the only kind left that the route's pattern allows.
  const QString num = Q(req.get_param_value("num"));
  if (!IsParameterNumber(num)) return SendError(res, 400, QStringLiteral("num is a parameter number"));
  if (!ChartJson(*index_, name, num.toLatin1(), &json, &why)) return SendError(res, 404, why);
  SendJson(res, json);
}

// The mutex is held only while the index is refreshed and the file read; the response is built
// after it is released.
void PlantServer::Download(const httplib::Request& req, httplib::Response& res) {
  const QString name = MachineOf(req.matches[1]);
  const QString rev = Q(req.matches[2]);
  QByteArray bytes;
  {
    std::lock_guard<std::mutex> lock(indexMutex_);
    QString why;
    if (!index_->Refresh(&why)) return SendError(res, 503, why);
    if (name.isEmpty() || !index_->machine(name) ||
        !history::PointFile(index_->repository(), name, rev, &bytes, &why)) {
      res.status = 404;
      return;
    }
  }
  // The file's name keeps only characters every system takes.
  QString file;
  // Every character other than an ASCII letter, digit, '-' or '_' becomes '_'. So "Press 3" with
  // rev "a1b2c3d4e5" gives Press_3-a1b2c3d.par, and no quote can end the header's filename.
  for (const QChar c : name + QLatin1Char('-') + rev.left(7))
    file += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
  res.set_header("Content-Disposition", "attachment; filename=\"" + file.toStdString() + ".par\"");
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
}

}  // namespace web
