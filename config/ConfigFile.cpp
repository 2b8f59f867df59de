#include "config/ConfigFile.h"

#include <stdexcept>

#include "platform/DataRoot.h"
#include "platform/FileStore.h"
#include "platform/Folders.h"

namespace config {
namespace {

// A configuration file is three short lines; a larger file is not one.
constexpr qint64 kMaxRead = 4096;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// False when the token is not a decimal number that fits 32 bits.
bool ToNumber(const QByteArray& token, int32_t* out) {
  bool ok = false;
  const qlonglong v = token.toLongLong(&ok, 10);
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int32_t TakeSetting(const QByteArray& bytes, qsizetype* pos, int32_t lo, int32_t hi) {
  qsizetype p = *pos;
  while (p < bytes.size() && IsBlank(bytes[p])) ++p;
  const qsizetype start = p;
  while (p < bytes.size() && !IsBlank(bytes[p])) ++p;
  const QByteArray token = bytes.mid(start, p - start);
  // The rest of the number's line is skipped.
  while (p < bytes.size() && bytes[p] != '\n' && bytes[p] != '\r') ++p;
  if (p < bytes.size() && bytes[p] == '\r') ++p;
  if (p < bytes.size() && bytes[p] == '\n') ++p;
  *pos = p;
  int32_t value = 0;
  if (token.isEmpty() || !ToNumber(token, &value) || value < lo || value > hi) return 1;
  return value;
}

// Whole or not at all: a failed write never leaves half a file.
bool WriteValues(const Settings& values, QString* reason) {
  return StoreFileSafely(platform::HostPath(FilePath()), Format(values), reason);
}

}  // namespace

QString FolderPath() { return QStringLiteral("C:\\Programme\\Parlix"); }
QString FilePath() { return FolderPath() + QStringLiteral("\\parlix.cfg"); }

Settings Parse(const QByteArray& bytes) {
  Settings v;
  qsizetype pos = 0;
  v.Sprache = TakeSetting(bytes, &pos, 1, 5);
  v.ComPort = TakeSetting(bytes, &pos, 1, 4);
  v.DruckModus = TakeSetting(bytes, &pos, 0, 2);
  return v;
}

QByteArray Format(const Settings& settings) {
  return QByteArray::number(settings.Sprache) + "\r\n" + QByteArray::number(settings.ComPort) +
         "\r\n" + QByteArray::number(settings.DruckModus) + "\r\n";
}

Settings ReadConfiguration() {
  // A pipe, a device or a folder in its place is as good as no file: the defaults, and the
  // end of the run writes a file there.
  QByteArray bytes;
  if (!ReadWholeFile(platform::HostPath(FilePath()), &bytes, nullptr, kMaxRead)) return kDefaultSettings;
  return Parse(bytes);
}

bool LoadConfiguration(Settings* settings, QString* warning) {
  QString ignored;
  if (!warning) warning = &ignored;
  warning->clear();
  const Settings values = kDefaultSettings;
  if (platform::FolderExists(FolderPath())) {
    *settings = ReadConfiguration();
    return true;
  }
  QString reason;
  if (!platform::CreateFolderPath(FolderPath() + '\\', &reason)) {
    *settings = values;
    *warning = QStringLiteral("ORDNER KANN NICHT ANGELEGT WERDEN:\n%1\n%2\n"
                              "EINSTELLUNGEN WERDEN NICHT GESPEICHERT.")
                   .arg(platform::HostPath(FolderPath()), reason);
    return false;
  }
  *settings = values;
  // The folder is there; should the file itself fail, the end of the run tries again.
  if (!WriteValues(values, &reason))
    *warning = QStringLiteral("DATEI KANN NICHT ANGELEGT WERDEN:\n%1\n%2")
                   .arg(platform::HostPath(FilePath()), reason);
  return true;
}

void StoreConfiguration(const Settings& settings) {
  QString reason;
  if (!WriteValues(settings, &reason))
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(platform::HostPath(FilePath()), reason).toStdString());
}

}  // namespace config
