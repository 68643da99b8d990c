#include "terminal/descriptor_waiter.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <asio/use_awaitable.hpp>

namespace halvion {
namespace {

int make_epoll_fd() {
  const int fd = epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  return fd;
}

}  // namespace

DescriptorWaiter::DescriptorWaiter(const asio::any_io_executor& executor)
    : epoll_fd_(make_epoll_fd()), epoll_(executor, epoll_fd_) {}

DescriptorWaiter::~DescriptorWaiter() {
  // The asio descriptor closes the epoll set; the watched descriptors are the callers'.
  asio::error_code ignored;
  epoll_.close(ignored);
}

void DescriptorWaiter::watch(int fd, bool writable) {
  set(fd, EPOLLIN | (writable ? EPOLLOUT : 0u));
}

void DescriptorWaiter::watch_for_writing(int fd) { set(fd, EPOLLOUT); }

void DescriptorWaiter::set(int fd, std::uint32_t events) {
  auto found = std::find_if(watched_.begin(), watched_.end(),
                            [fd](const Watch& watch) { return watch.fd == fd; });
  // Tasks state what they wait for on every turn; the set changes only when that does.
  if (found != watched_.end() && found->events == events) return;
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  const bool known = found != watched_.end();
  if (epoll_ctl(epoll_fd_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) return;
  if (known) {
    found->events = events;
  } else {
    watched_.push_back(Watch{fd, events});
  }
}

void DescriptorWaiter::forget(int fd) {
  auto found = std::find_if(watched_.begin(), watched_.end(),
                            [fd](const Watch& watch) { return watch.fd == fd; });
  if (found == watched_.end()) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  watched_.erase(found);
}

void DescriptorWaiter::replace(std::vector<int>& watched, std::vector<int> wanted) {
  if (watched == wanted) return;
  for (int fd : watched) forget(fd);
  for (int fd : wanted) watch(fd);
  watched = std::move(wanted);
}

Task<void> DescriptorWaiter::wait() {
  // asio arms the set's descriptor anew for every wait (epoll_ctl with EPOLL_CTL_MOD), and the
  // kernel then reports a set that is ready already at once: no look at the set beforehand.
  co_await epoll_.async_wait(asio::posix::descriptor_base::wait_read, asio::use_awaitable);
}

}  // namespace halvion
