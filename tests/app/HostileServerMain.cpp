// The test suite's hostile device server as a program of its own, for the tests that drive
// the real window from outside: hostile-server MISDEED [CONTROL-PORT GOOD-BYTES].
// Prints its rfc2217:// address on the first line, then "connection N" and "misbehaving"
// as they happen; ends on SIGTERM or SIGINT.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/HostileServer.h"

namespace {

using Misdeed = HostileServer::Misdeed;

const std::map<std::string, Misdeed> kMisdeeds = {
    {"nops-after-rows", Misdeed::NopsAfterRows}, {"will-storm", Misdeed::WillStorm},
    {"toggle-storm", Misdeed::ToggleStorm},      {"flood-during-start", Misdeed::FloodDuringStart},
    {"endless-sub", Misdeed::EndlessSub},        {"noise", Misdeed::Noise},
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const auto misdeed = argc >= 2 ? kMisdeeds.find(argv[1]) : kMisdeeds.end();
  if (misdeed == kMisdeeds.end() || (argc != 2 && argc != 4)) {
    std::fprintf(stderr, "usage: hostile-server MISDEED [CONTROL-PORT GOOD-BYTES]\nmisdeeds:");
    for (const auto& m : kMisdeeds) std::fprintf(stderr, " %s", m.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGINT);
  sigprocmask(SIG_BLOCK, &ends, nullptr);  // before the server's thread, which inherits it
  const int stops = ::signalfd(-1, &ends, SFD_CLOEXEC);

  HostileServer server(misdeed->second, argc == 4 ? std::atoi(argv[2]) : 0, argc == 4 ? std::atoi(argv[3]) : 0);
  Say(server.Url().toStdString());
  int connections = 0;
  bool misbehaving = false;
  for (;;) {
    // The server's state is looked at between waits: what it does is said soon after.
    pollfd end{stops, POLLIN, 0};
    if (::poll(&end, 1, 50) > 0) break;
    if (server.Connections() != connections) {
      connections = server.Connections();
      Say("connection " + std::to_string(connections));
    }
    if (server.Misbehaving() != misbehaving) {
      misbehaving = server.Misbehaving();
      Say(misbehaving ? "misbehaving" : "calm");
    }
  }
  return 0;
}
