#include "base/worker_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>

#include <cerrno>
#include <system_error>
#include <utility>

namespace halvion {
namespace {

int make_bell() {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

}  // namespace

WorkerInbox::WorkerInbox(asio::io_context& loop)
    : loop_(loop), bell_fd_(make_bell()), bell_(loop, bell_fd_) {
  listen();
}

WorkerInbox::~WorkerInbox() {
  asio::error_code ignored;
  bell_.close(ignored);
}

void WorkerInbox::start(Task<void> task) {
  bool ring = false;
  {
    std::lock_guard lock(mutex_);
    ring = queued_.empty();
    queued_.push_back(std::move(task));
  }
  // A non-empty queue has rung already and is not taken yet. The counter of an eventfd does
  // not overflow at these numbers, and a write fails only on overflow.
  if (ring) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(bell_fd_, &one, sizeof one);
  }
}

void WorkerInbox::listen() {
  // Reading resets the bell's counter. asio tries the read before it waits, so a bell rung
  // while the tasks were being started is read at once.
  bell_.async_read_some(asio::buffer(&rings_, sizeof rings_),
                        [this](const asio::error_code& error, std::size_t) {
                          if (error) return;  // closed: the inbox goes
                          take();
                          listen();
                        });
}

void WorkerInbox::take() {
  std::vector<Task<void>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(queued_);
  }
  // On the loop's own thread asio queues each start for this thread, without a wake-up.
  for (Task<void>& task : tasks) {
    asio::co_spawn(loop_, std::move(task), [](std::exception_ptr) {
      // As AsyncRuntime::spawn: tasks report their own outcome.
    });
  }
}

}  // namespace halvion
