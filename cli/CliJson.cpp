/*
 * Runs one command with its text output and standard error captured in memory, and builds a JSON
 * object from each command the run reports to the observer. Afterwards it passes the captured
 * error text on to err and prints the indented document on out, so text output never reaches out.
 */
#include "cli/CliJson.h"

#include "cli/CliRun.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

#include "cli/CliTransfer.h"
#include "config/ConfigFile.h"
#include "link/CommandJson.h"
#include "platform/DataRoot.h"

int RunAsJson(const CliOptions& o, CliStream& out, CliStream& err, const CliRun& run) {
  // A port of 0 in the options means none was given, so the configured ComPort is used.
  const int port = o.port ? o.port : config::ReadConfiguration().ComPort;
  QJsonObject doc{{"command", CliCommandWord(o.command)},
                  {"port", port},
                  {"device", platform::PortDevicePath(port, o.device)},
                  {"file", QFileInfo(o.file).absoluteFilePath()}};

  QJsonArray phases;
  QJsonValue dialect;  // null until a command has run
  const CliCommandObserver observer = [&](const ServiceRecord& record, const TransferEngineState& state,
                                          const i18n::Texts& texts) {
    phases.append(CommandJson(record, state, texts));
    // Each command overwrites the dialect, so the document shows the kind of the last command run.
    dialect = record.kind;
  };
  char* textBytes = nullptr;
  char* errBytes = nullptr;
  size_t textSize = 0, errSize = 0;
  FILE* text = open_memstream(&textBytes, &textSize);
  FILE* said = open_memstream(&errBytes, &errSize);
  // If either memory stream cannot be opened, run is never called and the status stays
  // ExitFileOrPort.
  int status = ExitFileOrPort;
  if (text && said) {
    CliStream textStream(text), saidStream(said);
    status = run(o, textStream, saidStream, observer);
  }
  if (text) fclose(text);
  if (said) fclose(said);
  // The captured bytes are copied here because the buffers are freed on the next lines; they are
  // only valid after fclose.
  const QByteArray errors(errBytes, qsizetype(errSize));
  free(textBytes);
  free(errBytes);
  cli::WriteBytes(err, errors);

  QJsonArray messages;
  // Messages are the error lines split at newlines with empty lines dropped, so "a\n\nb\n" gives
  // ["a","b"].
  for (const QString& line : QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    messages.append(line);
  doc["dialect"] = dialect;
  doc["phases"] = phases;
  doc["messages"] = messages;
  doc["exit"] = status;
  const QByteArray json = QJsonDocument(doc).toJson(QJsonDocument::Indented);
  cli::WriteBytes(out, json);
  return status;
}
