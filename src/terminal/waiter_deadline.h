// A deadline that a DescriptorWaiter wakes up for: a timer descriptor watched beside the
// descriptors a task waits on, so that a step that keeps answering "again" ends once its time
// is up, without a timer of the runtime racing the wait.
#pragma once

#include <chrono>

#include "terminal/descriptor_waiter.h"
#include "terminal/timer_fd.h"

namespace halvion {

class WaiterDeadline {
 public:
  // Watched by `waiter` until the deadline is destroyed. Throws std::system_error when the
  // system gives no timer descriptor.
  WaiterDeadline(DescriptorWaiter& waiter, std::chrono::seconds limit);
  ~WaiterDeadline();
  WaiterDeadline(const WaiterDeadline&) = delete;
  WaiterDeadline& operator=(const WaiterDeadline&) = delete;

  std::chrono::seconds limit() const { return limit_; }
  bool passed() const { return timer_.passed(); }

 private:
  DescriptorWaiter& waiter_;
  std::chrono::seconds limit_;
  TimerFd timer_;
};

}  // namespace halvion
