#pragma once
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "serial/PortLine.h"

namespace serialcore {

// A line opened on a thread of its own, so that a slow open (a device server that takes
// seconds to connect or to answer the line settings) holds up nothing on the caller's
// thread. WakeFd() turns readable once the open has ended; Take() then gives the line or
// raises the open's error. Shared with its thread, which may outlive every other owner: an
// open nobody waits for any more lets its line go when it ends.
class LineAhead {
 public:
  // After `before`, an open of the same device given up and perhaps still under way: this
  // open waits for it to let the device go (one held exclusively would refuse it).
  // `closedJustNow` as for OpenPortLine.
  static std::shared_ptr<LineAhead> Start(const std::string& device, std::shared_ptr<LineAhead> before = nullptr,
                                          bool closedJustNow = false);
  ~LineAhead();
  LineAhead(const LineAhead&) = delete;
  LineAhead& operator=(const LineAhead&) = delete;

  const std::string& Device() const { return device_; }
  int WakeFd() const { return wakeFd_; }
  bool Ended() const;
  // Blocks until the open has ended, and once abandoned, its line has gone.
  void AwaitEnd() const;
  // Once ended: the line (once), or the open's error.
  std::unique_ptr<PortLine> Take();
  // Nobody takes the line: it goes now, or as soon as the open ends.
  void Abandon();

 private:
  explicit LineAhead(std::string device);
  void Run();

  const std::string device_;
  std::shared_ptr<LineAhead> before_;
  bool closedJustNow_ = false;
  int wakeFd_ = -1;
  mutable std::mutex mutex_;
  bool ended_ = false;
  bool abandoned_ = false;
  std::unique_ptr<PortLine> line_;
  std::exception_ptr error_;
};

}  // namespace serialcore
