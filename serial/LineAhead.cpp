#include "serial/LineAhead.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "serial/WakeFd.h"

namespace serialcore {

LineAhead::LineAhead(std::string device) : device_(std::move(device)) {
  wakeFd_ = NewWakeFd();
}

LineAhead::~LineAhead() { ::close(wakeFd_); }

std::shared_ptr<LineAhead> LineAhead::Start(const std::string& device, std::shared_ptr<LineAhead> before,
                                            bool closedJustNow) {
  std::shared_ptr<LineAhead> ahead(new LineAhead(device));
  ahead->before_ = std::move(before);
  ahead->closedJustNow_ = closedJustNow;
  try {
    std::thread([ahead] { ahead->Run(); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the open is made here, as it would be without this.
    ahead->Run();
  }
  return ahead;
}

void LineAhead::Run() {
  if (before_) before_->AwaitEnd();
  before_.reset();
  std::unique_ptr<PortLine> line;
  std::exception_ptr error;
  try {
    line = OpenPortLine(device_, closedJustNow_);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!abandoned_) line_ = std::move(line);
    error_ = error;
    ended_ = true;
  }
  line.reset();  // abandoned: let go outside the lock
  Poke(wakeFd_);
}

void LineAhead::Abandon() {
  std::unique_ptr<PortLine> line;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    abandoned_ = true;
    line = std::move(line_);
  }
}

void LineAhead::AwaitEnd() const {
  // The wake-up is written only after an abandoned line has gone.
  pollfd p{wakeFd_, POLLIN, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

bool LineAhead::Ended() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return ended_;
}

std::unique_ptr<PortLine> LineAhead::Take() {
  std::lock_guard<std::mutex> lk(mutex_);
  if (error_) std::rethrow_exception(error_);
  return std::move(line_);
}

}  // namespace serialcore
