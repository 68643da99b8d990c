#include "terminal/waiter_deadline.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace halvion {
namespace {

// Fires once, `limit` from now, on the clock steady_clock reads (CLOCK_MONOTONIC on Linux).
int make_timer_fd(std::chrono::seconds limit) {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
  itimerspec when{};
  // A zero it_value would disarm the timer; a limit of 0 fires at once instead.
  when.it_value.tv_sec = limit.count();
  when.it_value.tv_nsec = limit.count() > 0 ? 0 : 1;
  if (timerfd_settime(fd, 0, &when, nullptr) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "timerfd_settime");
  }
  return fd;
}

}  // namespace

WaiterDeadline::WaiterDeadline(DescriptorWaiter& waiter, std::chrono::seconds limit)
    : waiter_(waiter),
      limit_(limit),
      deadline_(std::chrono::steady_clock::now() + limit),
      timer_fd_(make_timer_fd(limit)) {
  waiter_.watch(timer_fd_);
}

WaiterDeadline::~WaiterDeadline() {
  // Forgotten before it closes: the waiter would otherwise keep the number, which a later
  // descriptor of the session may get.
  waiter_.forget(timer_fd_);
  ::close(timer_fd_);
}

}  // namespace halvion
