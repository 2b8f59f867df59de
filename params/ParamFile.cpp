#include "params/ParamFile.h"

namespace {

const QByteArray kCrLf("\r\n");
const QByteArray kCommentEnd("#end");
const QByteArray kMemoStart("%");
const QByteArray kMemoEnd("%end");

// Hands out the file's lines one at a time. Lines end with CR LF; a line may hold a lone
// CR or LF byte, so every byte value survives. A file without any CR LF at all (converted
// to Unix line ends on the way) is split at LF instead; we never write such a file.
class LineReader {
 public:
  explicit LineReader(const QByteArray& bytes)
      : bytes_(bytes), lfOnly_(!bytes.contains(kCrLf)) {}

  bool next(QByteArray* line) {
    if (pos_ >= bytes_.size()) return false;
    const qsizetype end = lfOnly_ ? bytes_.indexOf('\n', pos_) : bytes_.indexOf(kCrLf, pos_);
    if (end < 0) {
      *line = bytes_.mid(pos_);
      pos_ = bytes_.size();
    } else {
      *line = bytes_.mid(pos_, end - pos_);
      pos_ = end + (lfOnly_ ? 1 : 2);
    }
    return true;
  }

 private:
  const QByteArray& bytes_;
  const bool lfOnly_;
  qsizetype pos_ = 0;
};

bool IsMarkerLine(const QByteArray& line) {
  return !line.isEmpty() && (line.front() == '#' || line.front() == '*');
}

bool Fail(ParamFileError* error, ParamFileError::Kind kind, int line) {
  if (error) *error = {kind, line};
  return false;
}

// Reads the lines of a block up to and including its end line; the lines before it go to
// *block, every line read to *fileLines. False when the file ends first.
bool ReadBlock(LineReader& reader, const QByteArray& endLine, std::vector<QByteArray>* fileLines,
               std::vector<QByteArray>* block) {
  QByteArray line;
  while (reader.next(&line)) {
    fileLines->push_back(line);
    if (line == endLine) return true;
    block->push_back(line);
  }
  return false;
}

}  // namespace

QString ParamFileError::describe() const {
  switch (kind) {
    case None: return {};
    case NoMarker: return QStringLiteral("no line beginning with # or * within the first 998 lines");
    case NoControlLine: return QStringLiteral("no control line before the marker line");
    case NoParameterLine: return QStringLiteral("no parameter line before the control line");
    case BadParameterLine:
      return QStringLiteral("line %1 is not a parameter line (fields or separators missing)")
          .arg(line);
    case NoCommentEnd: return QStringLiteral("the comment block has no line #end");
    case NoMemoEnd: return QStringLiteral("the memo block has no line %end");
  }
  return {};
}

bool SplitParamLine(const QByteArray& line, ParamEntry* entry) {
  // Columns 1-3 prefix, 4-6 number, from 7 the function text up to the first ";".
  if (line.size() < 6) return false;
  const qsizetype sep1 = line.indexOf(';', 6);
  if (sep1 < 0) return false;
  const qsizetype sep2 = line.indexOf(';', sep1 + 1);
  if (sep2 < 0) return false;
  if (line.indexOf(';', sep2 + 1) < 0) return false;
  // The lower limit is as wide as the upper one and is taken by width, not by its ";":
  // the character after it is skipped as the separator, then up to 5 value characters.
  const qsizetype width = sep2 - sep1 - 1;
  const qsizetype minStart = sep2 + 1;
  if (minStart + width + 1 > line.size()) return false;
  entry->prefix = line.left(3);
  entry->num = line.mid(3, 3);
  entry->funktion = line.mid(6, sep1 - 6);
  entry->max = line.mid(sep1 + 1, width);
  entry->min = line.mid(minStart, width);
  entry->wert = line.mid(minStart + width + 1, 5);
  return true;
}

bool ReadParamFile(const QByteArray& bytes, ParamFile* out, ParamFileError* error) {
  ParamFile file;
  LineReader reader(bytes);
  QByteArray line;

  // The marker line ends the parameter block; the 999th line is too far, marker or not.
  int marker = 0;
  while (static_cast<int>(file.fileLines.size()) <= kMarkerSearchLines + 1 &&
         reader.next(&line)) {
    file.fileLines.push_back(line);
    if (IsMarkerLine(line)) {
      marker = static_cast<int>(file.fileLines.size()) - 1;
      break;
    }
  }
  if (marker == 0 || marker > kMarkerSearchLines)
    return Fail(error, ParamFileError::NoMarker, 0);
  if (marker == 1) return Fail(error, ParamFileError::NoControlLine, 1);
  if (marker == 2) return Fail(error, ParamFileError::NoParameterLine, 1);

  file.listEnd = marker;
  file.layout = file.fileLines[marker].front();
  file.control = file.fileLines[marker - 1];

  if (file.layout == '*') {
    // The older layout: one memo line, nothing after it is read. A file that ends at the
    // marker simply has no memo.
    if (reader.next(&line)) {
      file.fileLines.push_back(line);
      file.memo.push_back(line);
    }
  } else {
    if (!ReadBlock(reader, kCommentEnd, &file.fileLines, &file.comments))
      return Fail(error, ParamFileError::NoCommentEnd,
                  static_cast<int>(file.fileLines.size()) - 1);
    if (reader.next(&line)) {
      file.fileLines.push_back(line);
      const int start = static_cast<int>(file.fileLines.size()) - 1;
      if (line == kMemoStart && !ReadBlock(reader, kMemoEnd, &file.fileLines, &file.memo))
        return Fail(error, ParamFileError::NoMemoEnd, start);
    }
  }

  const int n = marker - 2;
  file.entries.resize(n);
  for (int i = 1; i <= n; ++i)
    if (!SplitParamLine(file.fileLines[i], &file.entries[i - 1]))
      return Fail(error, ParamFileError::BadParameterLine, i);

  *out = std::move(file);
  if (error) *error = {};
  return true;
}

QByteArray SafeLine(const QByteArray& line) {
  if (!line.contains(kCrLf)) return line;
  QByteArray safe = line;
  for (qsizetype i = safe.indexOf(kCrLf); i >= 0; i = safe.indexOf(kCrLf, i + 1))
    safe[i + 1] = '?';
  return safe;
}

QByteArray SafeCommentLine(const QByteArray& text) {
  return text == kCommentEnd ? text + ' ' : SafeLine(text);
}

QByteArray SafeMemoLine(const QByteArray& text) {
  return text == kMemoEnd ? text + ' ' : SafeLine(text);
}

QByteArray WriteParamFile(const ParamFile& file) {
  QByteArray out;
  auto put = [&out](const QByteArray& line) { out += line; out += kCrLf; };
  for (const ParamEntry& e : file.entries)
    put(SafeLine(e.prefix + e.num + e.funktion + ';' + e.max + ';' + e.min + ';' + e.wert.left(5)));
  put(SafeLine(file.control));
  put("#");
  for (size_t i = 0; i < file.entries.size(); ++i)
    put(i < file.comments.size() ? SafeCommentLine(file.comments[i]) : QByteArray());
  put(kCommentEnd);
  put(kMemoStart);
  for (const QByteArray& m : file.memo) put(SafeMemoLine(m));
  put(kMemoEnd);
  return out;
}
