// parlix-cli check FILE.
#include <memory>

#include "cli/CliRun.h"
#include "link/ValueConversion.h"
#include "link/WireFrames.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"

namespace cli {

// Reports on FILE without touching a port. When loading fails, the report says readable "no", err
// gets the cause and the result is ExitFileOrPort. Otherwise it prints the row count, the control
// line and its dialect, and returns ExitDone only when every parameter row's value can be written.
int Check(const CliOptions& o, CliStream& out, CliStream& err) {
  ParamFile file;
  QString why;
  if (!LoadFile(o.file, &file, &why)) {
    Print(out, QStringLiteral("file:       %1").arg(o.file));
    Print(out, QStringLiteral("readable:   no"));
    Print(err, QStringLiteral("parlix-cli: %1: %2").arg(o.file, why));
    return ExitFileOrPort;
  }
  auto set = std::make_unique<ParameterSet>();
  set->TakeOver(file);
  const QString control = platform::DecodeCp850(file.control);
  Print(out, QStringLiteral("file:       %1").arg(o.file));
  Print(out, QStringLiteral("parameters: %1").arg(set->ParamRowCount()));
  Print(out, QStringLiteral("control:    %1").arg(control));
  Print(out, QStringLiteral("dialect:    %1").arg(KindForDesignation(control)));
  Print(out, QStringLiteral("readable:   yes"));
  // A default-constructed LinkSession is passed, so writability is judged only from the dialect
  // that the file's control line names.
  const QStringList unwritable = UnwritableValues(*set, AllParamRows(*set), WriteKind(LinkSession(), control));
  if (unwritable.isEmpty()) {
    Print(out, QStringLiteral("values:     every value can be written"));
    return ExitDone;
  }
  Print(out, QStringLiteral("values:     %1 cannot be written: %2")
                 .arg(unwritable.size())
                 .arg(unwritable.join(QStringLiteral(", "))));
  return ExitFileOrPort;
}

}  // namespace cli
