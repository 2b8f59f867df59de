/*
 * Reads a parameter file from disk within the size limit and parses it, and writes a set back
 * through StoreFileSafely.
 */
#include "params/SetFiles.h"

#include "params/ParameterSet.h"
#include "params/ValueCell.h"
#include "platform/FileStore.h"

bool LoadParamFile(const QString& path, ParamFile* file, QString* why) {
  QByteArray bytes;
  if (!ReadWholeFile(path, &bytes, why, kMaxParamFileBytes)) return false;
  ParamFileError error;
  if (!ReadParamFile(bytes, file, &error)) {
    *why = error.describe();
    return false;
  }
  return true;
}

bool StoreParameterSet(ParameterSet& set, const QString& path, const QByteArray& control,
                       const std::vector<QByteArray>& memo, QString* why) {
  // Values are rewritten in the set itself, as Store does, so the set shows what was written.
  set.ForEachEntry([&](int i) { set.ParWert[i] = FormatValueCell(set.ParWert[i]).left(5); });
  return StoreFileSafely(path, WriteParamFile(set.ToFile(control, memo)), why);
}
