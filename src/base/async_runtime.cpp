#include "base/async_runtime.h"

#include <algorithm>

namespace halvion {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options)
    : work_(asio::make_work_guard(io_)),
      blocking_(std::max<std::size_t>(1, options.blocking_threads)) {
  const std::size_t count = std::max<std::size_t>(1, options.worker_threads);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this] {
      // A handler that throws would end run(); keep the worker serving the others.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (...) {
        }
      }
    });
  }
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::spawn(Task<void> task) {
  asio::co_spawn(io_, std::move(task), [](std::exception_ptr) {
    // Tasks report their own outcome (a command's responder, a session's events); an
    // exception that still escapes has nobody left to tell.
  });
}

void AsyncRuntime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  io_.stop();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  blocking_.stop();
  blocking_.join();
  io_.shutdown();
}

}  // namespace halvion
