#include "base/fd_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace halvion {

FdSignal::FdSignal() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

FdSignal::~FdSignal() { close(fd_); }

void FdSignal::raise() {
  if (raised_) return;
  const std::uint64_t one = 1;
  // The counter cannot overflow at one; a failed write would leave waiters asleep, and an
  // eventfd write only fails on overflow.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
  raised_ = true;
}

void FdSignal::lower() {
  if (!raised_) return;
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t taken = read(fd_, &count, sizeof count);
  raised_ = false;
}

}  // namespace halvion
