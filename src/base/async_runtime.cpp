#include "base/async_runtime.h"

#include <asio/steady_timer.hpp>

#include <algorithm>
#include <functional>

#include "base/worker_inbox.h"

namespace halvion {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options)
    : blocking_(std::max<std::size_t>(1, options.blocking_threads)) {
  const std::size_t count = std::max<std::size_t>(1, options.worker_threads);
  loops_.reserve(count);
  inboxes_.reserve(count);
  work_.reserve(count);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    loops_.push_back(std::make_unique<Context>());
    inboxes_.push_back(std::make_unique<WorkerInbox>(*loops_.back()));
    work_.push_back(asio::make_work_guard(*loops_.back()));
    // A loop's reactor opens its descriptors with the first timer or socket on it; opened
    // here, they are all open from the start, and the program's descriptors stay as they are
    // while it runs, whichever worker a session comes to.
    asio::steady_timer opens_reactor(*loops_.back());
  }
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([loop = loops_[i].get()] {
      // A handler that throws would end run(); keep the worker serving the others.
      for (;;) {
        try {
          loop->run();
          return;
        } catch (...) {
        }
      }
    });
  }
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

asio::any_io_executor AsyncRuntime::executor() {
  const std::size_t turn = next_loop_.fetch_add(1, std::memory_order_relaxed);
  return loops_[turn % loops_.size()]->get_executor();
}

asio::any_io_executor AsyncRuntime::executor_for(std::string_view key) {
  return loops_[std::hash<std::string_view>{}(key) % loops_.size()]->get_executor();
}

void AsyncRuntime::spawn(Task<void> task) { spawn(executor(), std::move(task)); }

WorkerInbox* AsyncRuntime::inbox_of(const asio::any_io_executor& where) const {
  const auto* worker = where.target<asio::io_context::executor_type>();
  if (worker == nullptr) return nullptr;
  for (std::size_t i = 0; i < loops_.size(); ++i) {
    if (&worker->context() == loops_[i].get()) return inboxes_[i].get();
  }
  return nullptr;
}

void AsyncRuntime::spawn(const asio::any_io_executor& where, Task<void> task) {
  // On the worker itself asio's queue is the thread's own and wakes nothing.
  if (!running_in_this_thread(where)) {
    if (WorkerInbox* inbox = inbox_of(where)) {
      inbox->start(std::move(task));
      return;
    }
  }
  asio::co_spawn(where, std::move(task), [](std::exception_ptr) {
    // Tasks report their own outcome (a command's responder, a session's events); an
    // exception that still escapes has nobody left to tell.
  });
}

void AsyncRuntime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  work_.clear();
  for (auto& loop : loops_) loop->stop();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  blocking_.stop();
  blocking_.join();
  for (auto& loop : loops_) loop->shutdown();
}

}  // namespace halvion
