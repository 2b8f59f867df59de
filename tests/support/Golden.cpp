/*
 * MatchesGolden either rewrites a file under the test source folder, when PARLIX_GOLDEN_UPDATE is
 * set, or compares it byte for byte with the actual output. On a mismatch it reports the first
 * differing byte and the golden and given lines around it, found by LineAround. WithPlaceholders
 * and WithLogTimes replace text that changes from run to run with fixed markers before the
 * comparison.
 */
#include "support/Golden.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/TestSupport.h"

namespace {

QString SourcePath(const QString& path) { return QStringLiteral(PARLIX_TESTS_SOURCE_DIR "/") + path; }

// The line that holds byte `at`, with its number, bytes outside printable ASCII escaped.
std::string LineAround(const QByteArray& text, qsizetype at, int* number) {
  // Searching from at - 1 makes a newline byte belong to the line it ends; with no earlier
  // newline, lastIndexOf gives -1 and begin is 0. Example: "ab\ncd" at 4 gives begin 3, end 5 and
  // line number 2.
  const qsizetype begin = text.lastIndexOf('\n', at - 1) + 1;
  qsizetype end = text.indexOf('\n', at);
  if (end < 0) end = text.size();
  *number = int(text.left(begin).count('\n')) + 1;
  std::string line;
  for (const char c : text.mid(begin, end - begin)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) {
      line += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      line += hex;
    }
  }
  return line;
}

}  // namespace

testing::AssertionResult MatchesGolden(const QString& path, const QByteArray& actual) {
  const QString file = SourcePath(path);
  if (qEnvironmentVariableIsSet("PARLIX_GOLDEN_UPDATE")) {
    if (!PutFile(file, actual)) return testing::AssertionFailure() << "cannot write " << file.toStdString();
    return testing::AssertionSuccess() << "wrote " << file.toStdString();
  }
  QFile golden(file);
  if (!golden.open(QIODevice::ReadOnly))
    return testing::AssertionFailure() << "no golden file " << file.toStdString()
                                       << " (PARLIX_GOLDEN_UPDATE=1 writes it)";
  const QByteArray expected = golden.readAll();
  if (expected == actual) return testing::AssertionSuccess();
  qsizetype at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  int expectedLine = 0, actualLine = 0;
  const std::string want = LineAround(expected, at, &expectedLine);
  const std::string got = LineAround(actual, at, &actualLine);
  return testing::AssertionFailure()
         << path.toStdString() << " differs from byte " << at << " on (" << expected.size() << " bytes expected, "
         << actual.size() << " given)\n  golden line " << expectedLine << ": " << want << "\n  given  line "
         << actualLine << ": " << got << "\n(PARLIX_GOLDEN_UPDATE=1 writes the golden file anew)";
}

QByteArray WithPlaceholders(QByteArray text, std::initializer_list<std::pair<QString, const char*>> parts) {
  std::vector<std::pair<QByteArray, QByteArray>> sorted;
  for (const auto& [part, placeholder] : parts)
    if (!part.isEmpty()) sorted.emplace_back(part.toUtf8(), placeholder);
  // Longest parts are replaced first, so a part that contains another is replaced whole before the
  // shorter one could cut it; stable_sort keeps the given order among parts of equal length, and
  // empty parts were skipped above.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [part, placeholder] : sorted) text.replace(part, placeholder);
  return text;
}

QByteArray WithLogTimes(const QByteArray& log) {
  // The lookahead needs the two spaces after the zone but does not consume them, so they stay
  // after "<time>".
  static const QRegularExpression head(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}(?=  ))"),
                                       QRegularExpression::MultilineOption);
  return QString::fromUtf8(log).replace(head, QStringLiteral("<time>")).toUtf8();
}
