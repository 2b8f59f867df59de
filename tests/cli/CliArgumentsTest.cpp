// The command line of parlix-cli: what is accepted, and every usage error.
#include <gtest/gtest.h>

#include "cli/CliArguments.h"

namespace {

// Options may come before or after the command and its operands; --version still wins over a
// command given earlier.
TEST(CliArguments, CommandsWithTheirOperands) {
  struct Case {
    QStringList args;
    CliOptions::Command command;
    QString num, file, out;
    int port, lang;
    bool verify;
  };
  // read takes a number, then a file, then an output file; write accepts --verify before its
  // number.
  const Case cases[] = {
      {{"read-all", "a.par", "b.par"}, CliOptions::ReadAll, "", "a.par", "b.par", 0, 0, false},
      {{"--port", "2", "--lang", "5", "write-all", "a.par", "--verify"}, CliOptions::WriteAll, "",
       "a.par", "", 2, 5, true},
      {{"compare", "a.par"}, CliOptions::Compare, "", "a.par", "", 0, 0, false},
      {{"read", "111", "a.par", "a.par"}, CliOptions::ReadOne, "111", "a.par", "a.par", 0, 0, false},
      {{"write", "--verify", "7", "a.par"}, CliOptions::WriteOne, "7", "a.par", "", 0, 0, true},
      {{"check", "a.par"}, CliOptions::Check, "", "a.par", "", 0, 0, false},
      {{"apply", "a.par"}, CliOptions::Apply, "", "a.par", "", 0, 0, false},
      {{"--help"}, CliOptions::Help, "", "", "", 0, 0, false},
      {{"compare", "x", "--version"}, CliOptions::Version, "", "", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    CliOptions o;
    QString error;
    // Each case stops at the first failing parse, since its fields would mean nothing after it.
    ASSERT_TRUE(ParseCliArguments(c.args, &o, &error)) << c.args.join(' ').toStdString() << ": "
                                                       << error.toStdString();
    EXPECT_EQ(o.command, c.command) << c.args.join(' ').toStdString();
    // For help and version only the command is checked.
    if (c.command == CliOptions::Help || c.command == CliOptions::Version) continue;
    EXPECT_EQ(o.num, c.num);
    EXPECT_EQ(o.file, c.file);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.lang, c.lang);
    EXPECT_EQ(o.verify, c.verify);
  }
}

// apply collects every number after the file, in order, into nums rather than num.
TEST(CliArguments, ApplyTakesAnyNumberOfParameterNumbers) {
  CliOptions o;
  QString error;
  ASSERT_TRUE(ParseCliArguments({"--port", "2", "apply", "a.par", "104", "7"}, &o, &error))
      << error.toStdString();
  EXPECT_EQ(o.command, CliOptions::Apply);
  EXPECT_EQ(o.file, "a.par");
  EXPECT_EQ(o.nums, (QStringList{"104", "7"}));
  EXPECT_EQ(o.port, 2);
}

// "--" ends the options: a machine named "-rf" (a machines file may name one) is reached.
TEST(CliArguments, DoubleDashEndsTheOptions) {
  CliOptions o;
  QString error;
  // After "--" a word starting with a dash is an operand, so the machine "-rf" reaches history.
  ASSERT_TRUE(ParseCliArguments({"history", "--", "-rf"}, &o, &error)) << error.toStdString();
  EXPECT_EQ(o.command, CliOptions::History);
  EXPECT_EQ(o.history, QStringList{"-rf"});
  // A "--" before the command makes everything after it an operand, "--json" included.
  ASSERT_TRUE(ParseCliArguments({"--", "history", "diff", "--json"}, &o, &error)) << error.toStdString();
  EXPECT_EQ(o.history, (QStringList{"diff", "--json"}));
  // Without "--" the same word is read as an option and rejected with this exact text.
  EXPECT_FALSE(ParseCliArguments({"history", "-rf"}, &o, &error));
  EXPECT_EQ(error, "unknown option -rf");
}

// Every line must fail with a non-empty error: for example read-all without an output file, two
// files for compare, port 0, language 6 when 5 is accepted, --lang without a value, --port with
// check, apply with no file, and --backup with any command but write-all and apply.
TEST(CliArguments, UsageErrorsSayWhatIsWrong) {
  const QStringList bad[] = {
      {},
      {"bogus", "a.par"},
      {"read-all", "a.par"},
      {"compare", "a.par", "b.par"},
      {"read", "a.par", "b.par"},
      {"compare", "a.par", "--verify"},
      {"--port", "0", "compare", "a.par"},
      {"--port", "x", "compare", "a.par"},
      {"--lang", "6", "compare", "a.par"},
      {"--lang"},
      {"--port", "2", "check", "a.par"},
      {"--frobnicate", "compare", "a.par"},
      {"apply"},
      {"apply", "a.par", "--verify"},
      {"read-all", "a.par", "b.par", "--backup"},
      {"compare", "a.par", "--backup"},
      {"write", "7", "a.par", "--backup"},
  };
  for (const QStringList& args : bad) {
    CliOptions o;
    QString error;
    EXPECT_FALSE(ParseCliArguments(args, &o, &error)) << args.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty()) << args.join(' ').toStdString();
  }
}

// --backup belongs to the two commands that write a whole set, and --help says what it costs.
TEST(CliArguments, BackupGoesWithWriteAllAndApply) {
  // --backup is accepted before the command as well as after its operands.
  for (const QStringList& args : {QStringList{"write-all", "a.par", "--backup"},
                                  QStringList{"--backup", "apply", "a.par", "104"}}) {
    CliOptions o;
    QString error;
    ASSERT_TRUE(ParseCliArguments(args, &o, &error)) << error.toStdString();
    EXPECT_TRUE(o.backup) << args.join(' ').toStdString();
  }
  CliOptions plain;
  QString error;
  ASSERT_TRUE(ParseCliArguments({"write-all", "a.par"}, &plain, &error));
  EXPECT_FALSE(plain.backup);
  // The usage text must name the option and its snapshot folder and say that a backup costs one
  // read of every row.
  EXPECT_TRUE(CliUsage().contains("write-all FILE [--verify] [--backup]"));
  EXPECT_TRUE(CliUsage().contains("<root>/snapshots/"));
  EXPECT_TRUE(CliUsage().contains("this costs one\nread of every row"));
}

// --json may stand before or after the command; --device takes the next word as the device.
TEST(CliArguments, PortsDeviceAndJson) {
  CliOptions o;
  QString error;
  ASSERT_TRUE(ParseCliArguments({"--json", "ports"}, &o, &error)) << error.toStdString();
  EXPECT_EQ(o.command, CliOptions::Ports);
  EXPECT_TRUE(o.json);
  o = CliOptions();
  ASSERT_TRUE(ParseCliArguments({"compare", "a.par", "--device", "/dev/ttyUSB0", "--json"}, &o, &error))
      << error.toStdString();
  EXPECT_EQ(o.command, CliOptions::Compare);
  EXPECT_EQ(o.device, "/dev/ttyUSB0");
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.file, "a.par");

  // ports shows the mapping, so nothing may change it; check has no JSON form.
  const QStringList bad[] = {
      {"ports", "a.par"},       {"--port", "2", "ports"}, {"--device", "/dev/ttyS0", "ports"},
      {"--device"},             {"--device", "", "compare", "a.par"},
      {"--json", "check", "a.par"}, {"--device", "/dev/ttyS0", "check", "a.par"},
  };
  // ports must take no file, port or device; check rejects both --json and --device.
  for (const QStringList& args : bad) {
    CliOptions u;
    EXPECT_FALSE(ParseCliArguments(args, &u, &error)) << args.join(' ').toStdString();
  }
}

// Device server addresses are checked while parsing, bracketed IPv6 hosts and host names included.
TEST(CliArguments, DeviceServerAddressesAreReadBeforeAnythingRuns) {
  for (const char* url : {"rfc2217://10.1.2.3:4001", "socket://[::1]:4001", "socket://plc7:23"}) {
    CliOptions o;
    QString error;
    ASSERT_TRUE(ParseCliArguments({"--device", url, "read-all", "a.par", "b.par"}, &o, &error))
        << url << ": " << error.toStdString();
    EXPECT_EQ(o.device, url);
  }
  CliOptions o;
  QString error;
  // Without a port number the address is refused with a message naming both accepted forms.
  EXPECT_FALSE(ParseCliArguments({"--device", "rfc2217://10.1.2.3", "compare", "a.par"}, &o, &error));
  EXPECT_EQ(error, "--device rfc2217://10.1.2.3: the port number is missing "
                   "(rfc2217://HOST:PORT or socket://HOST:PORT)");
}

}  // namespace
