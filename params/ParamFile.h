#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

// The parameter file format: parameter lines, the control line, the marker line, then
// either the comment block up to "#end" with an optional memo block "%" .. "%end" (the
// "#" layout, the one we write), or one memo line (the older "*" layout, read only).
// Everything here works on bytes (code page 850) and never touches a set, so a
// file is read completely before anything is replaced.

struct ParamEntry {
  QByteArray prefix;    // columns 1-3, never interpreted
  QByteArray num;       // columns 4-6; ".  " for a heading row
  QByteArray funktion;  // from column 7 up to the first ";"
  QByteArray max;       // upper limit, width W
  QByteArray min;       // lower limit, exactly W characters
  QByteArray wert;      // at most 5 characters

  bool operator==(const ParamEntry& o) const {
    return prefix == o.prefix && num == o.num && funktion == o.funktion && max == o.max &&
           min == o.min && wert == o.wert;
  }
};

struct ParamFile {
  std::vector<ParamEntry> entries;         // entry i is entries[i - 1]
  QByteArray control;                      // the control-type line
  char layout = '#';                       // first character of the marker line
  std::vector<QByteArray> comments;        // comment lines as read; may be fewer or more than entries
  std::vector<QByteArray> memo;            // memo lines
  std::vector<QByteArray> fileLines{{}};   // raw lines read, line k in slot k, slot 0 empty
  int listEnd = 0;                         // line number of the marker line

  int entryCount() const { return static_cast<int>(entries.size()); }
};

// Why a file could not be read; line is the 1-based file line at fault (0 when none).
struct ParamFileError {
  enum Kind {
    None,
    NoMarker,          // no line starting with "#" or "*" within the first 998 lines
    NoControlLine,     // marker on line 1
    NoParameterLine,   // marker on line 2
    BadParameterLine,  // fewer than three ";" after column 7, or shorter than its fields
    NoCommentEnd,      // "#" layout without the line "#end"
    NoMemoEnd,         // "%" without the line "%end"
    LoneCr,            // a CR without LF in a parameter line or the control line
    BadNumber,         // a parameter number that is neither three digits nor ".  "
    ByteOrderMark,     // a UTF-8 byte order mark before line 1
    TooManyLines,      // a line past kMaxParamFileLines is to be read
  };
  Kind kind = None;
  int line = 0;
  QByteArray found;  // BadNumber: the number field as read
  QString describe() const;
};

// The marker must lie within this many lines; hence at most 996 parameters.
constexpr int kMarkerSearchLines = 998;

// No file holds more lines than the format keeps (slots 1 to 2000); a longer one is refused
// at its line 2001, before more of it is held, and a set that would need more is not stored.
constexpr int kMaxParamFileLines = 2000;

// No parameter file is larger. The largest set the format holds is about 2000 lines (996
// parameter lines, the control and marker lines, 996 comments, "#end"); at 255 bytes a
// line, four times the grid's function column or the 60 characters of a comment, that is
// half a megabyte. 16 MiB leaves the memo thirty times as much.
constexpr qint64 kMaxParamFileBytes = 16 * 1024 * 1024;

// Parses a whole file. On failure *out is left as it was and *error says why.
bool ReadParamFile(const QByteArray& bytes, ParamFile* out, ParamFileError* error = nullptr);

// Splits one parameter line into its fields; false when the line is not one.
bool SplitParamLine(const QByteArray& line, ParamEntry* entry);

// The number of lines WriteParamFile writes for the file.
int ParamFileLineCount(const ParamFile& file);
// Empty when the file as written fits kMaxParamFileLines; else why it cannot be stored.
QString ParamFileTooLong(const ParamFile& file);

// Stores the file at path as StoreFileSafely does, unless it is too long to be read again.
// False with the reason.
bool StoreParamFile(const QString& path, const ParamFile& file, QString* reason);

// The "#" layout with CR LF line ends. Values are cut to 5 characters; exactly
// entries.size() comment lines are written (missing ones empty, surplus ones dropped).
QByteArray WriteParamFile(const ParamFile& file);

// What the writer puts into the file for a text line. A comment "#end" or a memo line
// "%end" would end its block early when read back, so it gets a trailing blank. An LF
// inside any line would end it there, so it is written as "?" (a character the format
// cannot hold, as with code page 850). Every other line is written unchanged.
QByteArray SafeLine(const QByteArray& line);
QByteArray SafeCommentLine(const QByteArray& text);
QByteArray SafeMemoLine(const QByteArray& text);
