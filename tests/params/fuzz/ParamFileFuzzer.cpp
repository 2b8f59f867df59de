// Arbitrary bytes as a parameter file: the reader must never crash or read past a line,
// and whatever it accepts must store and read back to the same set.
#include <cstdint>
#include <cstdlib>

#include "params/ParamFile.h"
#include "params/ValueCell.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ParamFile file;
  ParamFileError error;
  if (!ReadParamFile(bytes, &file, &error)) {
    Check(error.kind != ParamFileError::None && file.entries.empty());
    return 0;
  }
  Check(file.entryCount() >= 1 && file.entryCount() <= 996);
  Check(file.listEnd == file.entryCount() + 2);

  // What storing does: the values come from the grid's cells, the comments are one per
  // entry, the lines "#end" / "%end" of a block are made safe.
  ParamFile expected = file;
  for (ParamEntry& e : expected.entries) e.wert = FormatValueCell(e.wert).left(5);
  expected.comments.resize(expected.entries.size());
  for (QByteArray& c : expected.comments) c = SafeCommentLine(c);
  for (QByteArray& m : expected.memo) m = SafeMemoLine(m);

  const QByteArray written = WriteParamFile(expected);
  ParamFile back;
  Check(ReadParamFile(written, &back, &error));
  Check(back.layout == '#');
  Check(back.entries == expected.entries);
  Check(back.control == expected.control);
  Check(back.comments == expected.comments);
  Check(back.memo == expected.memo);
  Check(WriteParamFile(back) == written);
  return 0;
}
