#include "terminal/timer_fd.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace halvion {

TimerFd::TimerFd() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
}

TimerFd::~TimerFd() { ::close(fd_); }

void TimerFd::start(std::chrono::milliseconds limit) {
  // On the clock steady_clock reads (CLOCK_MONOTONIC on Linux). A zero it_value would disarm
  // the timer; a limit of 0 fires at once instead.
  deadline_ = std::chrono::steady_clock::now() + limit;
  itimerspec when{};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  when.it_value.tv_sec = seconds.count();
  when.it_value.tv_nsec = std::chrono::nanoseconds(limit - seconds).count();
  if (limit.count() <= 0) when.it_value = {0, 1};
  if (timerfd_settime(fd_, 0, &when, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "timerfd_settime");
  }
}

}  // namespace halvion
