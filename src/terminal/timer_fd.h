// A one-shot timer that a file descriptor shows: the descriptor reads as ready once the timer
// has fired, so that a task waiting on its connection wakes for it in the same wait.
#pragma once

#include <chrono>

namespace halvion {

class TimerFd {
 public:
  // Disarmed. Throws std::system_error when the system gives no timer descriptor.
  TimerFd();
  ~TimerFd();
  TimerFd(const TimerFd&) = delete;
  TimerFd& operator=(const TimerFd&) = delete;

  // Fires once, `limit` from now (at once for 0), replacing any earlier start.
  void start(std::chrono::milliseconds limit);
  bool passed() const { return std::chrono::steady_clock::now() >= deadline_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace halvion
