/*
 * Parses and runs the serve command. During argument parsing TakeValuedOption fills the option
 * fields. CheckServeWords then makes sure serve's options appear only with serve, and that an
 * address other than loopback comes with a token file. RunServe turns the options into server
 * settings, starts the plant server, can pull the history on a timer, and runs the Qt event loop
 * until a stop signal quits it. Both CheckServeWords and RunServe use SplitListen, so RunServe
 * relies on the check having already accepted the --listen text.
 */
#include "cli/CliServe.h"

#include <QCoreApplication>
#include <QTimer>

#include "cli/CliRun.h"
#include "cli/StopSignals.h"
#include "config/ConfigFile.h"
#include "history/HistoryRepository.h"
#include "history/HistorySync.h"
#include "platform/FileStore.h"
#include "web/PlantServer.h"

namespace {

using cli::Print;

// A token file is a secret of a few dozen characters; anything much larger is no token file.
constexpr qint64 kMaxTokenBytes = 4096;

// HOST:PORT or [HOST]:PORT.
bool SplitListen(const QString& text, QString* host, int* port) {
  // The port follows the last colon. For "[::1]:8470" the split gives "[::1]" and "8470". A colon
  // at position 0, as in ":8470", leaves no host and is refused.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  QString h = text.left(colon);
  // The brackets are stripped, so "[::1]" becomes "::1". A host left with a colon and no brackets,
  // such as "::1" from "::1:8470", is refused, because its last group could not be told from a
  // port.
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  else if (h.contains(QLatin1Char(':'))) return false;
  bool ok = false;
  const int p = text.mid(colon + 1).toInt(&ok, 10);
  // The port may be 0 to 65535, 0 included. A "[]" host ends up empty and is refused here.
  if (!ok || p < 0 || p > 65535 || h.isEmpty()) return false;
  *host = h;
  *port = p;
  return true;
}

}  // namespace

int TakeValuedOption(const QStringList& args, int i, CliOptions* o, QString* error) {
  const QString& a = args[i];
  // target names the string field that takes the value. It stays null only for --pull-every, whose
  // value is parsed as a number instead.
  QString* target = nullptr;
  if (a == QLatin1String("-m")) target = &o->message;
  else if (a == QLatin1String("--machines")) target = &o->machines;
  else if (a == QLatin1String("--listen")) target = &o->listen;
  else if (a == QLatin1String("--token-file")) target = &o->tokenFile;
  else if (a != QLatin1String("--pull-every")) return 0;
  // An empty next argument counts as missing. A next argument that starts with "-" is taken as the
  // value.
  if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
    *error = QStringLiteral("%1 needs a value").arg(a);
    return -1;
  }
  const QString value = args[i + 1];
  if (target) {
    *target = value;
  } else {
    bool ok = false;
    o->pullEvery = value.toInt(&ok, 10);
    // 24 * 60 allows at most 1440 minutes, one day. On failure the returned -1 and *error decide
    // the outcome, not the partly set field.
    if (!ok || o->pullEvery < 1 || o->pullEvery > 24 * 60) {
      *error = QStringLiteral("--pull-every takes minutes, 1 to 1440, not \"%1\"").arg(value);
      return -1;
    }
  }
  return 1;
}

bool CheckServeWords(const CliOptions& o, bool serve, const QStringList& operands, QString* error) {
  // A nonzero pullEvery counts as given, since TakeValuedOption never accepts 0.
  const bool given = !o.listen.isEmpty() || !o.tokenFile.isEmpty() || o.pullEvery;
  if (!serve) {
    if (given) *error = QStringLiteral("--listen, --token-file and --pull-every belong to serve");
    return !given;
  }
  if (!operands.isEmpty()) {
    *error = QStringLiteral("serve takes no operand");
    return false;
  }
  // --lang is the only option of other commands that serve lets through.
  if (o.port || !o.device.isEmpty() || !o.machine.isEmpty() || o.json || o.verify || o.partial || o.backup ||
      !o.message.isEmpty() || !o.machines.isEmpty()) {
    *error = QStringLiteral("serve takes --listen, --token-file, --pull-every and --lang only");
    return false;
  }
  QString host;
  int port = 0;
  if (!o.listen.isEmpty() && !SplitListen(o.listen, &host, &port)) {
    *error = QStringLiteral("--listen takes HOST:PORT (127.0.0.1:8470, [::1]:8470), not \"%1\"").arg(o.listen);
    return false;
  }
  // Only a loopback host may go without a token. With no --listen the server's own default address
  // is used and no token is asked for.
  if (!o.listen.isEmpty() && !web::IsLoopback(host) && o.tokenFile.isEmpty()) {
    *error = QStringLiteral("--listen %1: an address other than 127.0.0.1 and ::1 needs --token-file FILE").arg(o.listen);
    return false;
  }
  return true;
}

int RunServe(const CliOptions& o, FILE* out, FILE* err) {
  web::ServeOptions options;
  options.folder = history::HistoryFolder();
  // The result is not checked, because CheckServeWords already accepted this text.
  if (!o.listen.isEmpty()) SplitListen(o.listen, &options.host, &options.port);
  options.defaultLanguage = o.lang ? o.lang : config::ReadConfiguration().Sprache;
  QString why;
  if (!o.tokenFile.isEmpty()) {
    QByteArray token;
    // Reading is capped at kMaxTokenBytes, so a large file in its place is refused, not read
    // whole.
    if (!ReadWholeFile(o.tokenFile, &token, &why, kMaxTokenBytes)) {
      Print(err, QStringLiteral("parlix-cli: serve: %1: %2").arg(o.tokenFile, why));
      return ExitFileOrPort;
    }
    // Trimming drops surrounding whitespace, such as the trailing newline of a one-line file.
    token = token.trimmed();
    bool plain = token.size() >= 16;
    // Every byte must lie between space and DEL, exclusive, and be neither ';' nor ','. Signed
    // bytes of 128 and up are negative and fail too. A 20-character token with an inner space is
    // refused.
    for (const char c : token) plain = plain && c > ' ' && c < 127 && c != ';' && c != ',';
    if (!plain) {
      Print(err, QStringLiteral("parlix-cli: serve: %1: the token must be one word of at least 16 printable "
                                "characters (no \";\" or \",\")")
                     .arg(o.tokenFile));
      return ExitFileOrPort;
    }
    options.token = token;
  }
  web::PlantServer server(options);
  if (!server.Start(&why)) {
    Print(err, QStringLiteral("parlix-cli: serve: %1").arg(why));
    return ExitFileOrPort;
  }
  // An IPv6 host is bracketed for the URL, so "::1" prints as "[::1]".
  const QString host = options.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(options.host) : options.host;
  Print(out, QStringLiteral("parlix-cli: serving the plant view of %1 at http://%2:%3/")
                 .arg(options.folder, host)
                 .arg(server.port()));
  fflush(out);
  int stoppedBy = 0;
  // The signal is kept for the closing line, and quitting makes exec below return.
  StopSignals stop([&stoppedBy](int signal) {
    stoppedBy = signal;
    QCoreApplication::quit();
  });
  QTimer pull;
  if (o.pullEvery) {
    // Once at the start, then every so many minutes; the pages see the new head at their next
    // request. A failed pull is said and the next one tried as usual.
    const auto pullNow = [err, &pull, minutes = o.pullEvery] {
      history::Repository repo;
      history::PullResult result;
      QString failed;
      if (!repo.Open(history::HistoryFolder(), false, &failed) || !history::Pull(repo, &result, &failed))
        Print(err, QStringLiteral("parlix-cli: serve: pull: %1").arg(failed));
      // Each pull restarts the timer when it ends, so the interval counts from the end of one pull
      // to the start of the next. The start(0) below runs the first pull at the loop's first pass.
      pull.start(minutes * 60 * 1000);
    };
    QObject::connect(&pull, &QTimer::timeout, pullNow);
    pull.start(0);
  }
  // Blocks until a stop signal quits the application.
  QCoreApplication::exec();
  server.Stop();
  Print(out, QStringLiteral("parlix-cli: serve: ended by %1").arg(StopSignalName(stoppedBy)));
  return ExitDone;
}

QString CliServeDetails() {
  return QStringLiteral(
      "serve shows the history of the data root in a browser, read only: the hall (every\n"
      "machine, its last point, its drift from its approved set), each machine's points,\n"
      "differences and values over time, and one parameter across the hall. It listens on\n"
      "--listen HOST:PORT (default 127.0.0.1:8470); an address other than 127.0.0.1 and ::1\n"
      "needs --token-file FILE, and with a token file every request must carry the token\n"
      "(open the page once with ?token=TOKEN; the browser keeps it). --pull-every MINUTES\n"
      "pulls the history's remote. Ctrl-C or SIGTERM end it (exit 0).\n");
}
