#include "params/ParamFile.h"

#include <algorithm>
#include <cstring>

#include "params/ParameterSet.h"
#include "platform/Cp850.h"
#include "platform/FileStore.h"

namespace {

const QByteArray kCrLf("\r\n");
const QByteArray kCommentEnd("#end");
const QByteArray kMemoStart("%");
const QByteArray kMemoEnd("%end");
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Hands out the file's lines one at a time. A line ends at CR LF, as we write it, or at an
// LF alone, as another editor may leave one in the middle of a file: read as a byte of its
// line, it would hide the next line inside this one. A CR alone is no line end ("\r\r\n"
// would then add empty lines, and the memo keeps such bytes): it stays in its line, and
// the reader refuses it where it would hide a parameter.
class LineReader {
 public:
  explicit LineReader(const QByteArray& bytes) : bytes_(bytes) {}

  bool next(QByteArray* line) {
    if (pos_ >= bytes_.size()) return false;
    qsizetype end = bytes_.indexOf('\n', pos_);
    qsizetype after = end + 1;
    if (end < 0)
      end = after = bytes_.size();
    else if (end > pos_ && bytes_[end - 1] == '\r')
      --end;
    *line = bytes_.mid(pos_, end - pos_);
    pos_ = after;
    return true;
  }

 private:
  const QByteArray& bytes_;
  qsizetype pos_ = 0;
};

bool IsMarkerLine(const QByteArray& line) {
  return !line.isEmpty() && (line.front() == '#' || line.front() == '*');
}

bool Fail(ParamFileError* error, ParamFileError::Kind kind, int line, const QByteArray& found = {}) {
  if (error) *error = {kind, line, found};
  return false;
}

// Three digits, or the heading mark: what travels on the wire as the number, or nothing.
bool IsParamNumber(const QByteArray& num) {
  if (num == kHeadingNum) return true;
  if (num.size() != 3) return false;
  for (const char c : num)
    if (c < '0' || c > '9') return false;
  return true;
}

// The next line into *fileLines: Ended at the end of the file, TooLong (nothing taken) when
// it would be a line past the format's limit.
enum class Next { Taken, Ended, TooLong };
Next TakeLine(LineReader& reader, std::vector<QByteArray>* fileLines, QByteArray* line) {
  if (!reader.next(line)) return Next::Ended;
  if (static_cast<int>(fileLines->size()) > kMaxParamFileLines) return Next::TooLong;
  fileLines->push_back(*line);
  return Next::Taken;
}

// Reads the lines of a block up to and including its end line; the lines before it go to
// *block, every line read to *fileLines. Ended when the file ends first.
Next ReadBlock(LineReader& reader, const QByteArray& endLine, std::vector<QByteArray>* fileLines,
               std::vector<QByteArray>* block) {
  QByteArray line;
  for (;;) {
    const Next next = TakeLine(reader, fileLines, &line);
    if (next != Next::Taken) return next;
    if (line == endLine) return Next::Taken;
    block->push_back(line);
  }
}

// The first of lines 1..last that holds a CR, or 0.
int FirstLoneCr(const std::vector<QByteArray>& fileLines, int last) {
  for (int i = 1; i <= last && i < static_cast<int>(fileLines.size()); ++i)
    if (fileLines[i].contains('\r')) return i;
  return 0;
}


// A line feed inside a line of the file would end it early: it becomes "?".
void MaskLineFeeds(char* text, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i)
    if (text[i] == '\n') text[i] = '?';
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
    case LoneCr:
      return QStringLiteral("line %1 holds a CR without LF, which would hide a line inside it")
          .arg(line);
    case BadNumber:
      return QStringLiteral("line %1: the parameter number \"%2\" is neither three digits nor \".  \"")
          .arg(line)
          .arg(platform::VisibleCp850(found));
    case ByteOrderMark:
      return QStringLiteral("line 1 begins with a UTF-8 byte order mark; a parameter file is code "
                            "page 850 text without one");
    case TooManyLines:
      return QStringLiteral("line %1: a parameter file holds at most %2 lines").arg(line).arg(kMaxParamFileLines);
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
  if (bytes.startsWith(kUtf8Bom)) return Fail(error, ParamFileError::ByteOrderMark, 1);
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
  // A CR alone ends no line: a file with CR-only line ends is one long line 1.
  const int lastRead = static_cast<int>(file.fileLines.size()) - 1;
  if (marker <= 2 || marker > kMarkerSearchLines) {
    if (const int cr = FirstLoneCr(file.fileLines, marker == 0 ? lastRead : marker); cr != 0)
      return Fail(error, ParamFileError::LoneCr, cr);
  }
  if (marker == 0 || marker > kMarkerSearchLines)
    return Fail(error, ParamFileError::NoMarker, 0);
  if (marker == 1) return Fail(error, ParamFileError::NoControlLine, 1);
  if (marker == 2) return Fail(error, ParamFileError::NoParameterLine, 1);

  file.listEnd = marker;
  file.layout = file.fileLines[marker].front();
  file.control = file.fileLines[marker - 1];

  const auto tooLong = [&] {
    return Fail(error, ParamFileError::TooManyLines, static_cast<int>(file.fileLines.size()));
  };
  if (file.layout == '*') {
    // The older layout: one memo line, nothing after it is read. A file that ends at the
    // marker simply has no memo.
    if (reader.next(&line)) {
      file.fileLines.push_back(line);
      file.memo.push_back(line);
    }
  } else {
    const Next comments = ReadBlock(reader, kCommentEnd, &file.fileLines, &file.comments);
    if (comments == Next::TooLong) return tooLong();
    if (comments == Next::Ended)
      return Fail(error, ParamFileError::NoCommentEnd,
                  static_cast<int>(file.fileLines.size()) - 1);
    const Next memoStart = TakeLine(reader, &file.fileLines, &line);
    if (memoStart == Next::TooLong) return tooLong();
    if (memoStart == Next::Taken) {
      const int start = static_cast<int>(file.fileLines.size()) - 1;
      if (line == kMemoStart) {
        const Next memo = ReadBlock(reader, kMemoEnd, &file.fileLines, &file.memo);
        if (memo == Next::TooLong) return tooLong();
        if (memo == Next::Ended) return Fail(error, ParamFileError::NoMemoEnd, start);
      }
    }
  }

  // The parameter lines and the control line, whose places give them their meaning.
  const int n = marker - 2;
  file.entries.resize(n);
  for (int i = 1; i <= n + 1; ++i) {
    if (file.fileLines[i].contains('\r')) return Fail(error, ParamFileError::LoneCr, i);
    if (i > n) break;
    ParamEntry& entry = file.entries[i - 1];
    if (!SplitParamLine(file.fileLines[i], &entry))
      return Fail(error, ParamFileError::BadParameterLine, i);
    if (!IsParamNumber(entry.num)) return Fail(error, ParamFileError::BadNumber, i, entry.num);
  }

  *out = std::move(file);
  if (error) *error = {};
  return true;
}

QByteArray SafeLine(const QByteArray& line) {
  if (!line.contains('\n')) return line;
  QByteArray safe = line;
  MaskLineFeeds(safe.data(), safe.size());
  return safe;
}

QByteArray SafeCommentLine(const QByteArray& text) {
  return text == kCommentEnd ? text + ' ' : SafeLine(text);
}

QByteArray SafeMemoLine(const QByteArray& text) {
  return text == kMemoEnd ? text + ' ' : SafeLine(text);
}

int ParamFileLineCount(const ParamFile& file) {
  // Parameter lines, control, "#", one comment each, "#end", "%", the memo, "%end".
  return 2 * file.entryCount() + 5 + static_cast<int>(file.memo.size());
}

QString ParamFileTooLong(const ParamFile& file) {
  const int lines = ParamFileLineCount(file);
  if (lines <= kMaxParamFileLines) return {};
  const int memoFits = std::max(0, static_cast<int>(file.memo.size()) - (lines - kMaxParamFileLines));
  return QStringLiteral("The set would take %1 lines, and a parameter file holds at most %2: "
                        "the memo may have %3 lines")
      .arg(lines)
      .arg(kMaxParamFileLines)
      .arg(memoFits);
}

bool StoreParamFile(const QString& path, const ParamFile& file, QString* reason) {
  if (const QString tooLong = ParamFileTooLong(file); !tooLong.isEmpty()) {
    if (reason) *reason = tooLong;
    return false;
  }
  return StoreFileSafely(path, WriteParamFile(file), reason);
}

namespace {
// Lines copied into one buffer sized beforehand: a hall writes a thousand rows per machine
// several times over at a command's end, and Qt's append costs more than the bytes.
class LineWriter {
 public:
  explicit LineWriter(qsizetype room) { out_.resize(room); }
  void Put(const QByteArray& piece) { Put(piece.constData(), piece.size()); }
  void Put(char c) { Put(&c, 1); }
  void Put(const char* data, qsizetype n) {
    // The room is reckoned beforehand; should it ever fall short, the buffer grows.
    if (at_ + n > out_.size()) out_.resize(std::max(2 * out_.size(), at_ + n));
    std::memcpy(out_.data() + at_, data, size_t(n));
    at_ += n;
  }
  // A line feed inside a line would end it early.
  void EndLine(qsizetype lineStart) {
    MaskLineFeeds(out_.data() + lineStart, at_ - lineStart);
    Put("\r\n", 2);
  }
  void Line(const QByteArray& text) {
    const qsizetype start = at_;
    Put(text);
    EndLine(start);
  }
  qsizetype At() const { return at_; }
  QByteArray Take() {
    out_.truncate(at_);
    return std::move(out_);
  }

 private:
  QByteArray out_;
  qsizetype at_ = 0;
};
}  // namespace

QByteArray WriteParamFile(const ParamFile& file) {
  // Each line's bytes and its CR LF; a comment or memo line one byte more ("#end ").
  qsizetype room = file.control.size() + 2 + 3 + 6 + 3 + 6;
  for (const ParamEntry& e : file.entries)
    room += e.prefix.size() + e.num.size() + e.funktion.size() + e.max.size() + e.min.size() + 5 + 3 + 2;
  for (size_t i = 0; i < file.entries.size() && i < file.comments.size(); ++i) room += file.comments[i].size() + 1;
  room += 2 * qsizetype(file.entries.size());
  for (const QByteArray& m : file.memo) room += m.size() + 3;
  LineWriter out(room);
  for (const ParamEntry& e : file.entries) {
    const qsizetype start = out.At();
    out.Put(e.prefix);
    out.Put(e.num);
    out.Put(e.funktion);
    out.Put(';');
    out.Put(e.max);
    out.Put(';');
    out.Put(e.min);
    out.Put(';');
    out.Put(e.wert.constData(), std::min<qsizetype>(5, e.wert.size()));
    out.EndLine(start);
  }
  out.Line(file.control);
  out.Line("#");
  for (size_t i = 0; i < file.entries.size(); ++i)
    out.Line(i < file.comments.size() ? SafeCommentLine(file.comments[i]) : QByteArray());
  out.Line(kCommentEnd);
  out.Line(kMemoStart);
  for (const QByteArray& m : file.memo) out.Line(SafeMemoLine(m));
  out.Line(kMemoEnd);
  return out.Take();
}
