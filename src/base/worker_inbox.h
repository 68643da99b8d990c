// Tasks handed to one worker of the runtime from other threads, past asio's own queue.
//
// asio's post from another thread takes the loop's lock and wakes the worker while it holds
// it; the woken worker then needs that lock at once and sleeps again until the poster lets
// go: a second wake-up on every hand-off (a keystroke from the window's thread to its
// session). Here the poster holds a lock of its own only to queue the task and rings an
// eventfd after letting go; the worker reads the bell (a read that asio tries first, so no
// re-arm of the descriptor) and starts the queued tasks on its own thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/async_runtime.h"

namespace halvion {

class WorkerInbox {
 public:
  // Listens on `loop` from now on. Throws std::system_error when the system gives no eventfd.
  explicit WorkerInbox(asio::io_context& loop);
  // Before the loop goes. Tasks still queued go unstarted.
  ~WorkerInbox();
  WorkerInbox(const WorkerInbox&) = delete;
  WorkerInbox& operator=(const WorkerInbox&) = delete;

  // Safe from any thread: `task` starts on the loop's thread, after the tasks given before it.
  void start(Task<void> task);

 private:
  void listen();
  void take();

  asio::io_context& loop_;
  const int bell_fd_;
  asio::posix::stream_descriptor bell_;
  std::uint64_t rings_ = 0;
  std::mutex mutex_;
  std::vector<Task<void>> queued_;
};

}  // namespace halvion
