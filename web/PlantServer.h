#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace history {
class PlantIndex;
}

// The plant view: read-only routes over the history's index, answered by cpp-httplib with
// its limits (payload size, read and write time-outs) and a bounded pool of threads.
namespace web {

struct ServeOptions {
  QString folder;  // the history repository
  QString host = QStringLiteral("127.0.0.1");
  int port = 8470;  // 0: any free port
  QByteArray token;  // empty: none asked for
  int defaultLanguage = 1;
  QString chartScript;  // the chart library's file; empty: the installed one
  // Limits.
  int threads = 8;
  int queued = 64;
  size_t maxPayload = 16 * 1024;
  int readTimeoutSeconds = 5;
  int writeTimeoutSeconds = 5;
};

// Whether host is a loopback address that may be served without a token (127.0.0.1, ::1).
bool IsLoopback(const QString& host);

class PlantServer {
 public:
  explicit PlantServer(const ServeOptions& options);
  ~PlantServer();
  PlantServer(const PlantServer&) = delete;
  PlantServer& operator=(const PlantServer&) = delete;

  // Binds and starts serving on a thread of its own; false with *why.
  bool Start(QString* why);
  // The port bound.
  int port() const { return port_; }
  // Ends serving: connections under way are finished or timed out.
  void Stop();

 private:
  void Route();
  bool Allowed(const httplib::Request& req, httplib::Response& res);
  int LanguageOf(const httplib::Request& req, httplib::Response& res) const;
  void Page(const httplib::Request& req, httplib::Response& res, const QString& page, const QString& subject);
  void Api(const httplib::Request& req, httplib::Response& res);
  void Download(const httplib::Request& req, httplib::Response& res);

  ServeOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<history::PlantIndex> index_;
  std::mutex indexMutex_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  QByteArray chart_;
  QByteArray script_;
  QByteArray style_;
};

}  // namespace web
