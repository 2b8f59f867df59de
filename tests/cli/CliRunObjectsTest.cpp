// What a parlix-cli run keeps belongs to objects of that run, not to the process: two
// transfers in one process tell their own observers, and each output stream keeps the
// reason of its own first failed write.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "CliProgramFixture.h"
#include "cli/CliRun.h"
#include "cli/CliTransfer.h"
#include "i18n/Texts.h"
#include "params/ParameterSet.h"
#include "platform/Cp850.h"

namespace {

class CliRunObjects : public CliProgram {};

TEST_F(CliRunObjects, TwoTransfersTellEachItsOwnObserver) {
  StartSim(1, SmallSet(), {"--dialect", "2"});
  StartSim(2, SmallSet(), {"--dialect", "2"});
  ParamFile loaded;
  QString why;
  ASSERT_TRUE(cli::LoadFile(file, &loaded, &why)) << why.toStdString();
  const QString control = platform::DecodeCp850(loaded.control);
  const auto observer = [](QStringList* told) {
    return [told](const ServiceRecord& record, const TransferEngineState&, const i18n::Texts&) {
      *told << QStringLiteral("COM%1 %2 %3").arg(record.comPort).arg(CommandWord(record.command),
                                                                     ResultWord(record.result));
    };
  };
  QStringList toldFirst, toldSecond;
  ParameterSet firstSet, secondSet;
  firstSet.TakeOver(loaded);
  secondSet.TakeOver(loaded);
  // Both made before either runs: a later observer must not take the place of an earlier one.
  CliTransfer first(firstSet, i18n::TextsFor(2), 1, {}, nullptr, observer(&toldFirst));
  CliTransfer second(secondSet, i18n::TextsFor(2), 2, {}, nullptr, observer(&toldSecond));
  EXPECT_EQ(first.Run(TransferCommands::Compare, 0, control).kind, CliRunEnd::Ended);
  EXPECT_EQ(second.Run(TransferCommands::ReadAll, 0, control).kind, CliRunEnd::Ended);
  EXPECT_EQ(toldFirst, QStringList{QStringLiteral("COM1 compare identical")});
  EXPECT_EQ(toldSecond, QStringList{QStringLiteral("COM2 read-all done")});
}

// Streams whose writes fail, unbuffered so that each write reaches the pipe at once: one
// whose reader has gone (EPIPE), one whose pipe is full (EAGAIN).
struct FailingPipes {
  FailingPipes() {
    oldPipeAction = signal(SIGPIPE, SIG_IGN);
    int gone[2], full[2];
    if (pipe(gone) != 0 || pipe2(full, O_NONBLOCK) != 0) return;
    close(gone[0]);
    while (write(full[1], "x", 1) == 1) {
    }
    fullReader = full[0];
    readerGone = fdopen(gone[1], "w");
    pipeFull = fdopen(full[1], "w");
    for (FILE* f : {readerGone, pipeFull})
      if (f) setvbuf(f, nullptr, _IONBF, 0);
  }
  ~FailingPipes() {
    for (FILE* f : {readerGone, pipeFull})
      if (f) fclose(f);
    if (fullReader >= 0) close(fullReader);
    signal(SIGPIPE, oldPipeAction);
  }
  FILE* readerGone = nullptr;
  FILE* pipeFull = nullptr;
  int fullReader = -1;
  sighandler_t oldPipeAction;
};

TEST(CliStreams, EachKeepsTheReasonOfItsOwnFirstFailedWrite) {
  FailingPipes pipes;
  ASSERT_TRUE(pipes.readerGone && pipes.pipeFull);
  char* saidBytes = nullptr;
  size_t saidSize = 0;
  FILE* saidFile = open_memstream(&saidBytes, &saidSize);
  ASSERT_TRUE(saidFile);
  {
    CliStream toGone(pipes.readerGone), toFull(pipes.pipeFull), said(saidFile);
    cli::Print(toGone, QStringLiteral("lost first"));
    cli::Print(toFull, QStringLiteral("lost next"));
    EXPECT_EQ(cli::CheckOutput(ExitDone, toFull, said), int(ExitFileOrPort));
    EXPECT_EQ(cli::CheckOutput(ExitDone, toGone, said), int(ExitFileOrPort));
  }
  fclose(saidFile);
  EXPECT_EQ(QString::fromUtf8(saidBytes, qsizetype(saidSize)),
            QStringLiteral("parlix-cli: standard output: Resource temporarily unavailable\n"
                           "parlix-cli: standard output: Broken pipe\n"));
  free(saidBytes);
}

}  // namespace
