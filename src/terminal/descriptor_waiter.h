// Waits on the asynchronous runtime, without holding a worker thread, until one of a few file
// descriptors is ready: an epoll set of them, itself waited on as one asio descriptor. An SSH
// session waits this way on its socket together with its command channel's descriptors, so
// that libssh, run non-blocking, is only called when there is something to do.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <vector>

#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

class DescriptorWaiter {
 public:
  // Throws std::system_error when the system gives no epoll descriptor.
  explicit DescriptorWaiter(const asio::any_io_executor& executor);
  ~DescriptorWaiter();
  DescriptorWaiter(const DescriptorWaiter&) = delete;
  DescriptorWaiter& operator=(const DescriptorWaiter&) = delete;

  // Watches `fd` (owned by the caller, who keeps it open while it is watched) for reading and,
  // when `writable` is true, for writing too. Watching a watched fd again changes what for.
  void watch(int fd, bool writable = false);
  // Watches `fd` for writing alone: a writer waiting for room is not woken by what it could read.
  void watch_for_writing(int fd);
  void forget(int fd);
  // Watches `wanted` for reading in place of `watched` (what the caller asked for last time),
  // which becomes `wanted`.
  void replace(std::vector<int>& watched, std::vector<int> wanted);

  // Returns once a watched descriptor is ready (at once when one is already). It may also
  // return when none is ready any more (another reader took what woke it): callers look at
  // their sources and wait again.
  Task<void> wait();

 private:
  struct Watch {
    int fd;
    std::uint32_t events;
  };

  void set(int fd, std::uint32_t events);

  int epoll_fd_;
  asio::posix::stream_descriptor epoll_;
  std::vector<Watch> watched_;
};

}  // namespace halvion
