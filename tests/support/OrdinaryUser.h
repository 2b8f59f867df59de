#pragma once
// Lets a test that runs as root meet the file system as an ordinary user would. While an
// AsOrdinaryUser lives, the calling thread's file-system user and group are nobody's; the
// kernel then drops root's right to pass permission checks for that thread (and gives it
// back afterwards). Run as another user already, it changes nothing.
#include <sys/fsuid.h>
#include <unistd.h>

class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : wasRoot_(::geteuid() == 0) {
    if (!wasRoot_) return;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
  }
  ~AsOrdinaryUser() {
    if (!wasRoot_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  const bool wasRoot_;
};
