/*
 * Wraps an eventfd as a wake-up counter: Poke adds one from any thread, TakeWakes reads the whole
 * count back to zero, and non-blocking mode keeps both calls from stalling.
 */
#include "serial/WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "serial/SerialErrors.h"

namespace serialcore {

int NewWakeFd() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) serialdev::ThrowSystemError(errno, "eventfd");
  return fd;
}

void Poke(int fd) {
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t r;
  do r = ::write(fd, &one, sizeof one);
  while (r < 0 && errno == EINTR);
}

void TakeWakes(int fd) {
  uint64_t count;
  ssize_t r;
  do r = ::read(fd, &count, sizeof count);
  while (r < 0 && errno == EINTR);
}

}  // namespace serialcore
